// What a locked door, platform or tractor beam tells the player.
#pragma once

class Entity;

// Shows "DEFEAT THE ENEMIES TO UNLOCK" for 2 s when other is the player.
void TellPlayerLocked(Entity* other);
