/*
 * Holds the help text as one string, which the menu manager draws in a single call on the
 * "root->change_account" page. The line breaks are therefore part of the text, and the spaces
 * before the key names form the second column.
 */
#include "menus/ControlsHelpText.h"

// A macro, not a variable, because only adjacent literals are joined into one string. It brings
// its own line break, so a heading supplies just the one before it.
#define RULE "---------------------------------------------------------------------------\n"

const char* const g_ControlsHelpText =
    "Default Control\n" RULE
    "Move Forward                         W\n"
    "Move Backward / Block                S\n"
    "Strafe Left                          A\n"
    "Strafe Right                         D\n"
    "Jump                                 Space\n"
    "Punch                                Left Mouse Button\n"
    "Kick                                 Right Mouse Button\n"
    "Purchase Moves                       P\n"
    "\n"
    "Blocking\n" RULE
    "Hold S when an enemy is attacking to block his attack.\n"
    "\n"
    "Special Moves\n" RULE
    "Press P to see a list of special moves that can be done or to purchase new\n"
    "moves. In this demo, only the Roundhouse kick can be purchased. Buy moves\n"
    "with experience points gained from defeating enemies.\n"
    "\n"
    "Combos\n" RULE
    "If you perform special move motions (like Forward, Punch) during the \n"
    "\"recoil\" part of an attack animation you can perform combos--a series of \n"
    "unblockable attacks. Combos give extra experience points and do more damage \n"
    "than normal attacks. \n"
    "\n"
    "Sample Combos; experiment to discover new combinations.\n"
    "- Jab, Jab, Jab\n"
    "- Jab, Snap Kick, Side Kick\n"
    "- Jab, Snap Kick, Short Uppercut, Reverse Punch\n";

#undef RULE
