// The graphics layer holds its COM-style objects through the platform's one reference holder.
#pragma once

#include "platform/com_ref.h"

namespace Vandrel
{
    using ::ComRef;
}
