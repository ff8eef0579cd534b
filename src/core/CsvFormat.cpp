// SPDX-License-Identifier: GPL-3.0-or-later

#include "CsvFormat.h"

#include "Flights.h"
#include "RecordRules.h"
#include "Summary.h"

std::size_t formatCsvLine(std::uint32_t seconds, int tenths, char *out)
{
    char *p = Hours(seconds).put(out);
    *p++ = ',';
    p = Altitude(tenths).put(p);
    *p++ = '\n';
    return std::size_t(p - out);
}

std::size_t formatCsvLine(const AltData &altData, char *out)
{
    return formatCsvLine(secondsOf(altData), tenthsOf(altData), out);
}

namespace {

// Quoted only where a reader would otherwise split the field.
void appendField(QByteArray &row, const QByteArray &field)
{
    if (field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r')) {
        QByteArray quoted = field;
        quoted.replace('"', "\"\"");
        row += '"' + quoted + '"';
    } else {
        row += field;
    }
}

template <typename Value>
void appendValue(QByteArray &row, const Value &value)
{
    row += ',' + digitsOf(value);
}

} // namespace

QByteArray csvSummaryRow(const QByteArray &log, const LogSummary &summary)
{
    QByteArray row;
    appendField(row, log);
    row += ',' + QByteArray::number(quint64(summary.records)) + ',' + QByteArray::number(quint64(summary.dropped)) + ','
        + (summary.cut ? '1' : '0') + ',' + QByteArray::number(quint64(summary.skippedBytes));
    if (summary.records == 0) {
        row += ",,," + QByteArray::number(quint64(summary.stepsBack)) + ",,,,,\n";
        return row;
    }
    appendValue(row, Hours(summary.firstSeconds));
    appendValue(row, Hours(summary.lastSeconds));
    row += ',' + QByteArray::number(quint64(summary.stepsBack));
    appendValue(row, Altitude(summary.firstTenths));
    appendValue(row, Altitude(summary.minTenths));
    appendValue(row, Hours(summary.minSeconds));
    appendValue(row, Altitude(summary.maxTenths));
    appendValue(row, Hours(summary.maxSeconds));
    row += '\n';
    return row;
}

QByteArray csvFlightRow(const QByteArray &log, const Flight &flight)
{
    const auto number = [](std::uint64_t n) { return QByteArray::number(quint64(n)); };
    QByteArray row;
    appendField(row, log);
    row += ',' + number(flight.number);
    appendValue(row, Hours(flight.startSeconds));
    appendValue(row, Hours(flight.endSeconds));
    row += ',' + number(flight.duration()) + ',' + (flight.hasDurationMax ? number(flight.durationMax) : QByteArray())
        + ',' + (flight.landed ? '1' : '0');
    appendValue(row, Altitude(flight.groundTenths));
    appendValue(row, Altitude(flight.maxTenths));
    appendValue(row, Hours(flight.maxSeconds));
    appendValue(row, Altitude(flight.maxHeightTenths()));
    row += ',' + number(flight.records) + ',' + number(flight.spikes);
    if (flight.roundMaxSeconds != 0) {
        const Flight::Maxed maxed = flight.maxed();
        row += ',' + number(flight.roundMaxSeconds) + ',' + maxedName(maxed);
        if (maxed == Flight::Maxed::Yes)
            appendValue(row, Altitude(flight.heightAtMaxTenths()));
        else
            row += ',';
    }
    row += '\n';
    return row;
}

QByteArray csvLogField(const QByteArray &log)
{
    QByteArray field;
    appendField(field, log);
    return field + ',';
}
