// SPDX-License-Identifier: GPL-3.0-or-later

#include "CsvFormat.h"

#include "Flights.h"
#include "FlyOff.h"
#include "RecordRules.h"
#include "Summary.h"

#include <numeric>

// Turns records, summaries, phases and flights into comma-separated lines. A single record is
// written straight into the caller's buffer, which must have room for the whole line: no length is
// checked and no terminating zero is added, so the returned count is the only mark of its end. The
// other rows are built as byte arrays that start with the log's name, quoted where needed. The
// fly-off table reuses the flight row and extends it.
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
        // Inner quotes are doubled before the outer pair goes on, or the outer pair would be
        // doubled too: a,"b" becomes "a,""b""".
        quoted.replace('"', "\"\"");
        row += '"' + quoted + '"';
    } else {
        row += field;
    }
}

} // namespace

QByteArray csvSummaryRow(const QByteArray &log, const LogSummary &summary)
{
    QByteArray row;
    appendField(row, log);
    // Each column brings its own leading comma, so the row has none at its end. These values
    // bypass appendField, so a field's csv text must not need quoting.
    row = std::accumulate(summaryFields.begin(), summaryFields.end(), row,
        [&summary](const QByteArray &line, const SummaryField &field) { return line + ',' + field.csv(summary); });
    return row + '\n';
}

QByteArray csvPhaseRow(const QByteArray &log, const PhaseRow &phase)
{
    QByteArray row;
    appendField(row, log);
    for (const PhaseField &field : phaseFields)
        row += ',' + field.csv(phase);
    return row + '\n';
}

QByteArray csvFlightRow(const QByteArray &log, const Flight &flight)
{
    // With the flight's own settings as the table's, no selected column is left blank.
    return csvFlightRow(log, flight, fieldSettings(flight));
}

QByteArray csvFlightRow(const QByteArray &log, const Flight &flight, unsigned settings)
{
    // The fly-off's own column is the flight's whenever the table has it.
    const unsigned own = fieldSettings(flight) | (settings & fieldWithRank);
    QByteArray row;
    appendField(row, log);
    row = std::accumulate(
        flightFields.begin(), flightFields.end(), row, [&](const QByteArray &line, const FlightField &field) {
            if (!hasField(field, settings))
                return line;
            // The table's settings choose the columns, the flight's own whether a value fills
            // them. A column this flight lacks still gets its comma, which keeps later values
            // under their headings.
            return line + ',' + (hasField(field, own) ? field.csv(flight) : QByteArray());
        });
    return row + '\n';
}

QByteArray csvFlyOff(const std::vector<FlyOffEntry> &entries, unsigned settings)
{
    QByteArray table = "rank," + csvFlightsHeader(settings);
    for (const FlyOffEntry &entry : entries) {
        // Rank 0 means unranked: the cell stays empty, and the row starts with the comma.
        table += (entry.rank ? QByteArray::number(quint64(entry.rank)) : QByteArray()) + ','
            + csvFlightRow(entry.log, entry.flight, settings);
        table.chop(1); // the row's line end: the competitor's fields and the row's own follow
        for (const CompetitorField &field : competitorFields) {
            if (!hasField(field, settings))
                continue;
            table += ',';
            appendField(table, field.csv(entry.competitor));
        }
        for (const EntryField &field : entryFields) {
            if (!hasField(field, settings))
                continue;
            table += ',';
            appendField(table, field.csv(entry));
        }
        table += '\n';
    }
    return table;
}

QByteArray csvLogField(const QByteArray &log)
{
    // The comma is included so that the rest of a line can follow directly; a log named a,b gives
    // "a,b", with the quotes.
    QByteArray field;
    appendField(field, log);
    return field + ',';
}
