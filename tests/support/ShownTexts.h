// The texts the level objects show the player, written out in full as the player reads them: the
// tutorial's five texts by index, the text of any other index, and the level end's.
#pragma once

namespace ShownTexts
{
    inline const char* const kTutorial[] = {
        "Welcome to Korrath.\n"
        "A door is located ahead of you.\n"
        "Doors will open when you walk into them,\n"
        "unless you have not defeated all of the enemies in your current area.\n"
        "Go ahead and walk through the door.\n",

        "Turn around and notice that the door has closed.\n"
        "After you have walked through a door it will close permanately.\n"
        "Try walking into the door now.\n",

        "The object on the floor in front of you is a piston.\n"
        "When you jump on a piston it will launch you.\n"
        "Jump onto the piston to try it.\n"
        "When you are done face the door again.\n"
        "To the right of the doorway you should see a platform.\n"
        "Walk over to the platform now.\n",

        "This is an elevator.\n"
        "Jump on the elevator and it will carry you upwards.\n"
        "When you are done expirementing follow the ledge to the next elevator.\n"
        "Finally walk to the end of the upper ledge to spawn an enemy.\n",

        "An enemy has been spawned for you to practice your moves.\n"
        "This enemy will not move nor will he attack you.\n"
        "He has a large amount of life,\n"
        "so get down there and kill him.\n",
    };
    inline const char* const kUnknownIndex = "What you say Dorun?";
    inline const char* const kLevelEnd = "THANKS FOR PLAYING THE KORRATH QOF DEMO\n"
                                         "Select \"New Game\" again from the menu to\n"
                                         "restart the level.";
}
