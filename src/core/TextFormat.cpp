// SPDX-License-Identifier: GPL-3.0-or-later

#include "TextFormat.h"

#include "Flights.h"
#include "RecordRules.h"
#include "ShownName.h"
#include "Summary.h"

#include <cstdio>
#include <iterator>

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
    QByteArray block = shownName(log) + '\n';
    block += label("records") + QByteArray::number(quint64(summary.records)) + " valid, "
        + QByteArray::number(quint64(summary.dropped)) + " dropped, "
        + (summary.cut ? "ends inside a record" : "complete") + '\n';
    block += label("skipped bytes") + QByteArray::number(quint64(summary.skippedBytes)) + '\n';
    // First and last in log order, which a step back makes no span.
    block += label("time")
        + (any ? "first " + hours(summary.firstSeconds) + ", last " + hours(summary.lastSeconds) : QByteArray("-"))
        + ", " + plural(summary.stepsBack, "step back", "steps back") + '\n';
    block += label("first altitude", labelWidth - 1) + (any ? altitude(summary.firstTenths) : none) + '\n';
    block += label("lowest", labelWidth - 1)
        + (any ? altitude(summary.minTenths) + " at " + hours(summary.minSeconds) : none) + '\n';
    block += label("highest", labelWidth - 1)
        + (any ? altitude(summary.maxTenths) + " at " + hours(summary.maxSeconds) : none) + '\n';
    return block;
}

namespace {

// One column of the flights table: two spaces, then the value right-aligned
// in its width, never cut.
void appendColumn(QByteArray &line, const QByteArray &value, int width)
{
    line += "  " + value.rightJustified(width, ' ');
}

} // namespace

QByteArray textDuration(std::uint32_t seconds)
{
    char text[32];
    const std::uint32_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const int length = h > 0 ? std::snprintf(text, sizeof text, "%u:%02u:%02u", unsigned(h), unsigned(m), unsigned(s))
                             : std::snprintf(text, sizeof text, "%u:%02u", unsigned(m), unsigned(s));
    return {text, length};
}

QByteArray textFlightsBegin(const QByteArray &log)
{
    return shownName(log) + '\n';
}

TextFlightFields textFlightFields(const Flight &flight)
{
    return {
        QByteArray::number(quint64(flight.number)),
        digitsOf(Hours(flight.startSeconds)),
        digitsOf(Hours(flight.endSeconds)),
        textDuration(flight.duration()),
        flight.hasDurationMax ? textDuration(flight.durationMax) : QByteArray("-"),
        digitsOf(Altitude(flight.maxHeightTenths())),
        digitsOf(Hours(flight.maxSeconds)),
        digitsOf(Altitude(flight.groundTenths)),
        flight.landed ? QByteArray("yes") : QByteArray("no"),
    };
}

TextMaxFields textMaxFields(const Flight &flight)
{
    const Flight::Maxed maxed = flight.maxed();
    return {
        maxed == Flight::Maxed::Yes      ? QByteArray("yes")
            : maxed == Flight::Maxed::No ? QByteArray("no")
                                         : "?",
        maxed == Flight::Maxed::Yes ? digitsOf(Altitude(flight.heightAtMaxTenths())) : QByteArray("-"),
    };
}

QByteArray textFlightRow(const QByteArray &, const Flight &flight)
{
    // The widths of flight, start, end, duration, at most, max height, at
    // and ground; landed stands last, unpadded, unless the maximum's
    // columns follow it: landed, maxed and height at max.
    constexpr int widths[] = {6, 11, 11, 8, 8, 10, 11, 8};
    constexpr int maxWidths[] = {6, 6, 14};
    const bool withMax = flight.roundMaxSeconds != 0;
    QByteArray text;
    if (flight.number == 1) {
        const char *names[] = {"flight", "start", "end", "duration", "at most", "max height", "at", "ground"};
        for (std::size_t i = 0; i < std::size(widths); ++i)
            appendColumn(text, names[i], widths[i]);
        if (withMax) {
            const char *maxNames[] = {"landed", "maxed", "height at max"};
            for (std::size_t i = 0; i < std::size(maxWidths); ++i)
                appendColumn(text, maxNames[i], maxWidths[i]);
            text += '\n';
        } else {
            text += "  landed\n";
        }
    }
    const TextFlightFields values = textFlightFields(flight);
    for (std::size_t i = 0; i < std::size(widths); ++i)
        appendColumn(text, values[i], widths[i]);
    if (withMax) {
        const TextMaxFields max = textMaxFields(flight);
        appendColumn(text, values.back(), maxWidths[0]);
        appendColumn(text, max[0], maxWidths[1]);
        appendColumn(text, max[1], maxWidths[2]);
        text += '\n';
    } else {
        text += "  " + values.back() + '\n';
    }
    return text;
}

QByteArray textFlightsEnd(std::uint64_t flights, std::uint64_t spikes, bool withMax, std::uint64_t maxes)
{
    QByteArray end = "  " + plural(flights, "flight", "flights") + ", " + plural(spikes, "spike", "spikes");
    if (withMax)
        end += ", " + plural(maxes, "max", "maxes");
    return end + '\n';
}

QByteArray textLogField(const QByteArray &log)
{
    return shownName(log) + ':';
}
