#ifndef REPORTLINE_H
#define REPORTLINE_H

#include "Alt.h"

#include <cstddef>

// Altitude bytes above these limits mark a record the logger did not mean.
inline constexpr quint8 maxValidAlt1 = 190;
inline constexpr quint8 maxValidAlt2 = 62;

inline bool isValidRecord(const AltData &altData)
{
    return altData.Alt1 <= maxValidAlt1 && altData.Alt2 <= maxValidAlt2;
}

// The two printed values, in the floating-point form that defines them. The
// report line itself is built with integers (see formatReportLine), which
// the tests prove equal to formatting these with the C++ streams.
double timeInHours(const AltData &altData);
double altitude(const AltData &altData);

// The longest line: a time of 100 hours or more is 12 characters, the
// altitude column is 8, then the newline.
inline constexpr std::size_t maxReportLineSize = 12 + 8 + 1;

// Writes the report line of a valid record, newline included, to out, which
// has room for maxReportLineSize bytes; returns the number of bytes written.
// The output is the same in every locale.
std::size_t formatReportLine(const AltData &altData, char *out);

#endif
