// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FORMATS_H
#define FORMATS_H

#include "CsvFormat.h"
#include "Format.h"
#include "JsonFormat.h"
#include "TextFormat.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <type_traits>

// Every format, the default first. Nothing else in the program lists them.
inline constexpr const Format *formats[] = {&textFormat, &csvFormat, &jsonFormat};

inline constexpr std::size_t formatCount = std::size(formats);

// The entry named name, or nullptr.
const Format *findFormat(const char *name);

// "text, csv, json", for messages.
std::string formatNames();

// Calls visit with std::integral_constant<std::size_t, I>, where formats[I]
// points to format, so that the caller can instantiate its per-record work for each
// format once, with the record line as a direct call, rather than call
// through a pointer for every record.
template <std::size_t I = 0, typename Visit>
decltype(auto) visitFormat(const Format &format, Visit &&visit)
{
    if constexpr (I + 1 < formatCount) {
        if (&format != formats[I])
            return visitFormat<I + 1>(format, std::forward<Visit>(visit));
    }
    return std::forward<Visit>(visit)(std::integral_constant<std::size_t, I> {});
}

#endif
