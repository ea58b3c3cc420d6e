// A button press as the window system reports it ahead of SDL's own event: an X ButtonPress with
// the server's time, put into SDL's queue as SDL hands window-system events on.
#pragma once

#include <cstdint>

// button: 1 left, 2 middle, 3 right. False where SDL was built without X.
bool PushWindowSystemPress(unsigned button, uint32_t time);
