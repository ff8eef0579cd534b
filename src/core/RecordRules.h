// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef RECORDRULES_H
#define RECORDRULES_H

#include "Alt.h"

#include <cstdint>

// Altitude bytes above these limits mark a record the logger did not mean.
inline constexpr quint8 maxValidAlt1 = 190;
inline constexpr quint8 maxValidAlt2 = 62;

inline bool isValidRecord(const AltData &altData)
{
    return altData.Alt1 <= maxValidAlt1 && altData.Alt2 <= maxValidAlt2;
}

// The time stamp as a count of seconds: the order of the hours column, and
// all that its digits depend on.
inline std::uint32_t secondsOf(const AltData &altData)
{
    return altData.Hour * 3600u + altData.Min * 60u + altData.Sec;
}

// The altitude in whole tenths, exactly.
inline int tenthsOf(const AltData &altData)
{
    return altData.Alt1 * 64 + altData.Alt2 - 8192;
}

#endif
