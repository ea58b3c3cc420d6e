// Lets the level objects make the player and move the characters (through the level hooks).
#pragma once

void InstallCharacterHooks();
void RemoveCharacterHooks();
