/*
 * Lays out a report line from left to right: each value's length is known before its digits, so
 * padding goes first.
 */
#include "ReportLine.h"

std::size_t formatReportLine(const AltData &altData, char *out)
{
    const Hours hours(secondsOf(altData));
    const Altitude altitude(tenthsOf(altData));
    char *p = padTo(out, hours.length(), hoursWidth);
    p = hours.put(p);
    p = padTo(p, altitude.length(), altitudeWidth);
    p = altitude.put(p);
    *p++ = '\n';
    return std::size_t(p - out);
}
