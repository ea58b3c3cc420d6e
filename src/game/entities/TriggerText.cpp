/*
 * Maps a text index to one of the built-in tutorial texts and hands it to the game's message
 * display when the player touches the volume. OnTouch filters out everyone but the player, and
 * ShowText makes sure that later touches do nothing. ShowText can also be called directly, and
 * that uses up the one showing just the same.
 */
#include "entities/TriggerText.h"

#include "core/Game.h"
#include "core/GameGlobals.h"
#include "entities/EntityHandler.h"

#include <cfloat>

namespace
{
    // Adjacent literals join into one string, so only the commas separate entries. The order is
    // the index order, and TextFor's upper bound of 5 must change along with the number of
    // entries.
    const char* const kTexts[] = {
        "Welcome to Korrath.\nA door is located ahead of you.\nDoors will open when you walk into them,\n"
        "unless you have not defeated all of the enemies in your current area.\nGo ahead and walk through the door.\n",
        "Turn around and notice that the door has closed.\nAfter you have walked through a door it will close "
        "permanately.\nTry walking into the door now.\n",
        "The object on the floor in front of you is a piston.\nWhen you jump on a piston it will launch you.\nJump "
        "onto the piston to try it.\nWhen you are done face the door again.\nTo the right of the doorway you should "
        "see a platform.\nWalk over to the platform now.\n",
        "This is an elevator.\nJump on the elevator and it will carry you upwards.\nWhen you are done expirementing "
        "follow the ledge to the next elevator.\nFinally walk to the end of the upper ledge to spawn an enemy.\n",
        "An enemy has been spawned for you to practice your moves.\nThis enemy will not move nor will he attack "
        "you.\nHe has a large amount of life,\nso get down there and kill him.\n",
    };
    const char* const kDefaultText = "What you say Dorun?";
}

TriggerText::TriggerText(String model, int textIndex, int id) : TriggerVolume(model, id), m_textIndex(textIndex)
{
}

const char* TriggerText::TextFor(int index)
{
    // Index 1 reads entry 0 and index 5 entry 4; 0 and 6 fall back to the default.
    return index >= 1 && index <= 5 ? kTexts[index - 1] : kDefaultText;
}

void TriggerText::OnTouch(Entity* other)
{
    if (other && g_EntityHandler && other == g_EntityHandler->GetPlayerEntity())
        ShowText();
}

void TriggerText::ShowText()
{
    if (m_shown)
        return;
    if (g_GameInstance)
        g_GameInstance->ShowMessage(TextFor(m_textIndex), FLT_MAX);
    // Set even when there is no game instance to show the text, so that call isn't repeated later.
    m_shown = true;
}
