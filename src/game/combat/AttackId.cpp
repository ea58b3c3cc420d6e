/*
 * The names stand in the order of the AttackId enumerators, so an entry's position is its id:
 * entry 9 is "Snap Kick".
 */
#include "combat/AttackId.h"

const char* const g_AttackNames[ATK_Count] = {
    "Idle", "Jab", "Short Uppercut", "Reverse",
    "Hook", "Spinning Backhand", "Double Punch", "Full Uppercut",
    "Aerial Lunge", "Snap Kick", "Leg Kick", "Side Kick",
    "Roundhouse", "Spinning Backkick", "Flip Kick", "Spinning Hook",
    "Flying Side", "Fireball", "Kick Fireball", "Raging Storm",
    "Power Geyser", "Cross Throw", "Dash", "Air Dash",
};
