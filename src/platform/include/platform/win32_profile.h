// The private-profile (ini file) functions with the platform's semantics:
// - sections and keys are found without regard to letter case; the first of duplicates counts;
// - blanks around section names, keys and values are trimmed, and one pair of enclosing quotes
//   (" or ') is stripped from a value; lines beginning with ';' are comments;
// - a missing file, section or key gives the default (null: the empty text), trailing blanks cut;
// - the result is copied into the buffer, cut to size - 1 characters when longer; the result is the
//   number of characters copied. A null section lists the section names, a null key the keys of
//   the section, each ending with a zero and the list with a second one (cut lists: size - 2);
// - writing keeps every other line of the file as it was; a missing section is added at the end, a
//   missing key after the section's last key; a null value deletes the key, a null key the section;
// - a file name is a path relative to the working directory ('\' accepted as separator).
#pragma once

#include "platform/win32_types.h"

#pragma GCC visibility push(default)

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

#pragma GCC visibility pop
