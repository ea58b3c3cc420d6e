// Names of resource files: whether a name carries an extension, and which.
#pragma once

#include "platform/String.h"

#include <algorithm>

namespace Vandrel
{
    // The extension with its dot ("" when none): a dot after the last '/' or '\'.
    inline String ExtensionOf(const String& name)
    {
        const int dot = name.ReverseFind('.');
        const int slash = std::max(name.ReverseFind('/'), name.ReverseFind('\\'));
        return dot > slash ? name.Mid(dot) : String();
    }

    inline bool HasExtension(const String& name) { return !ExtensionOf(name).IsEmpty(); }
}
