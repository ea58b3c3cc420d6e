/*
 * Defines the one shared hook table; its entries start out null.
 */
#include "entities/LevelHooks.h"

LevelHooks g_LevelHooks;
