// The game's 24 attacks and their names (the keys of the attack and motion data files).
#pragma once

enum AttackId : int
{
    ATK_Idle = 0,
    ATK_Jab,
    ATK_ShortUppercut,
    ATK_Reverse,
    ATK_Hook,
    ATK_SpinningBackhand,
    ATK_DoublePunch,
    ATK_FullUppercut,
    ATK_AerialLunge,
    ATK_SnapKick,
    ATK_LegKick,
    ATK_SideKick,
    ATK_Roundhouse,
    ATK_SpinningBackkick,
    ATK_FlipKick,
    ATK_SpinningHook,
    ATK_FlyingSide,
    ATK_Fireball,
    ATK_KickFireball,
    ATK_RagingStorm,
    ATK_PowerGeyser,
    ATK_CrossThrow,
    ATK_Dash,
    ATK_AirDash,
    ATK_Count
};

// Names by attack id.
extern const char* const g_AttackNames[ATK_Count];

// True for the ids 0 to 23.
inline bool IsAttackId(int id) { return id >= 0 && id < ATK_Count; }

// The attack's name, or "?" for an id outside the table.
inline const char* AttackName(int id) { return IsAttackId(id) ? g_AttackNames[id] : "?"; }
