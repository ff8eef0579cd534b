// SPDX-License-Identifier: GPL-3.0-or-later

#include "Formats.h"

#include <cstring>

// Matches a format's exact, case-sensitive name and joins the names for messages, both in the
// order of the formats table, so the default comes first.
const Format *findFormat(const char *name)
{
    for (const Format *format : formats)
        if (std::strcmp(name, format->name) == 0)
            return format;
    return nullptr;
}

std::string formatNames()
{
    std::string names;
    for (const Format *format : formats) {
        if (!names.empty())
            names += ", ";
        names += format->name;
    }
    return names;
}
