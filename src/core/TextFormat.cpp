// SPDX-License-Identifier: GPL-3.0-or-later

#include "TextFormat.h"

#include "RecordRules.h"
#include "Summary.h"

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

namespace {

// Labels take 16 columns after the indent. An altitude has the report's
// 8-wide column, begun one early, so that -800.000 and 395.000 end in line.
constexpr int labelWidth = 16;

QByteArray label(const char *name, int width = labelWidth)
{
    return "  " + QByteArray(name).leftJustified(width, ' ');
}

QByteArray hours(std::uint32_t seconds)
{
    return digitsOf(Hours(seconds)) + " h";
}

QByteArray altitude(int tenths)
{
    return digitsOf(Altitude(tenths)).rightJustified(int(altitudeWidth), ' ');
}

QByteArray plural(std::uint64_t n, const char *one, const char *many)
{
    return QByteArray::number(quint64(n)) + ' ' + (n == 1 ? one : many);
}

} // namespace

QByteArray textSummary(const QByteArray &log, const LogSummary &summary)
{
    const bool any = summary.records > 0;
    const QByteArray none = QByteArray("-").rightJustified(int(altitudeWidth), ' ');
    QByteArray block = log + '\n';
    block += label("records") + QByteArray::number(quint64(summary.records)) + " valid, "
        + QByteArray::number(quint64(summary.dropped)) + " dropped, " + (summary.cut ? "cut" : "not cut") + '\n';
    block += label("skipped bytes") + QByteArray::number(quint64(summary.skippedBytes)) + '\n';
    block += label("time") + (any ? hours(summary.firstSeconds) + " to " + hours(summary.lastSeconds) : "-") + ", "
        + plural(summary.stepsBack, "step back", "steps back") + '\n';
    block += label("first altitude", labelWidth - 1) + (any ? altitude(summary.firstTenths) : none) + '\n';
    block += label("lowest", labelWidth - 1)
        + (any ? altitude(summary.minTenths) + " at " + hours(summary.minSeconds) : none) + '\n';
    block += label("highest", labelWidth - 1)
        + (any ? altitude(summary.maxTenths) + " at " + hours(summary.maxSeconds) : none) + '\n';
    return block;
}
