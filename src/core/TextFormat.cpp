// SPDX-License-Identifier: GPL-3.0-or-later

#include "TextFormat.h"

#include "DisplayWidth.h"
#include "FlightFields.h"
#include "Flights.h"
#include "FlyOff.h"
#include "RecordRules.h"
#include "ShownName.h"
#include "Summary.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// Lays out a log's records, summary, flights and phases, and a fly-off, as text in aligned
// columns. Records are written straight into the caller's buffer, while the other functions return
// finished text with its line ends. The flights and fly-off tables take their columns from one
// table of fields, put in order once and then filtered by the settings in force. No state is kept
// between calls about what has been printed, so the row functions tell from the flight's number
// whether a heading is due.
std::size_t formatReportLine(const AltData &altData, char *out)
{
    const Hours hours(secondsOf(altData));
    const Altitude altitude(tenthsOf(altData));
    // Both lengths are known before any digit is written, so the padding goes first and the digits
    // land in place. No terminating null is added: the returned count alone marks the end.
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

// A name longer than width is kept whole and pushes its value right.
QByteArray label(const char *name, int width = labelWidth)
{
    return "  " + QByteArray(name).leftJustified(width, ' ');
}

QByteArray hours(std::uint32_t seconds)
{
    return digitsOf(Hours(seconds)) + " h";
}

// With a label one narrower, the digits of " 395.000" start at column 18, where the values of the
// other lines start, and the minus of "-800.000" takes column 17.
QByteArray altitude(int tenths)
{
    return digitsOf(Altitude(tenths)).rightJustified(int(altitudeWidth), ' ');
}

// Zero takes the plural, as in "0 spikes". The cast settles which overload of number is called
// where uint64_t and quint64 are different types.
QByteArray plural(std::uint64_t n, const char *one, const char *many)
{
    return QByteArray::number(quint64(n)) + ' ' + (n == 1 ? one : many);
}

} // namespace

QByteArray textSummary(const QByteArray &log, const LogSummary &summary)
{
    // Without a valid record the times and altitudes still hold their initial zeros, which would
    // read as measurements, so dashes stand in for them.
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

// 65 gives "1:05", 3599 gives "59:59" and 3725 gives "1:02:05". The largest 32-bit value gives
// "1193046:28:15", well within the buffer.
QByteArray textDuration(std::uint32_t seconds)
{
    char text[32];
    const std::uint32_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    const int length = h > 0 ? std::snprintf(text, sizeof text, "%u:%02u:%02u", unsigned(h), unsigned(m), unsigned(s))
                             : std::snprintf(text, sizeof text, "%u:%02u", unsigned(m), unsigned(s));
    return {text, length};
}

// The column heading waits for the first flight's row, so a log without flights gets none.
QByteArray textFlightsBegin(const QByteArray &log)
{
    return shownName(log) + '\n';
}

namespace {

// The fields of the text table, in its order: a pass over the table once.
std::vector<const FlightField *> textColumns()
{
    std::vector<const FlightField *> columns;
    for (const FlightField &field : flightFields)
        if (field.textRank >= 0)
            columns.push_back(&field);
    // The sort does not keep the order of equal elements, so two fields of the same rank could
    // come out either way round.
    std::sort(columns.begin(), columns.end(),
        [](const FlightField *a, const FlightField *b) { return a->textRank < b->textRank; });
    return columns;
}

} // namespace

QByteArray textFlightRow(const QByteArray &, const Flight &flight)
{
    static const std::vector<const FlightField *> columns = textColumns();
    // The columns follow this flight's own settings, and the heading those of flight 1: the rows
    // stay under their headings only while a log's flights share the same settings.
    const unsigned settings = fieldSettings(flight);
    // The last column of the row, whose width may differ: landed stands
    // last unpadded, unless the columns of a setting follow it.
    const FlightField *last = nullptr;
    for (const FlightField *field : columns)
        if (hasField(*field, settings))
            last = field;
    QByteArray text;
    // Heading and values go through the same loop, so they cannot differ in columns or widths.
    const auto row = [&](const auto &valueOf) {
        for (const FlightField *field : columns)
            if (hasField(*field, settings))
                appendColumn(text, valueOf(*field), field == last ? field->textWidthLast : field->textWidth);
        text += '\n';
    };
    if (flight.number == 1)
        row([](const FlightField &field) { return QByteArray(field.label); });
    row([&flight](const FlightField &field) { return field.text(flight); });
    return text;
}

namespace {

// A roster's value as a cell of the text table: on one line, with the
// columns it takes on a terminal.
struct Cell
{
    QByteArray text;
    int width;
};

Cell cellOf(const QByteArray &value)
{
    const QString line = oneLine(QString::fromUtf8(value));
    return {line.toUtf8(), displayWidth(line)};
}

QByteArray spaces(int count)
{
    return {std::max(0, count), ' '};
}

} // namespace

QByteArray textFlyOff(const std::vector<FlyOffEntry> &entries, unsigned settings)
{
    static const std::vector<const FlightField *> columns = textColumns();
    constexpr int rankWidth = 4;
    const bool roster = settings & fieldWithRoster;
    // The name stands left aligned before the log, as wide as the longest
    // on a terminal (a Japanese name's characters take two columns each),
    // so that the logs line up after it.
    int nameWidth = 4;
    if (roster)
        for (const FlyOffEntry &entry : entries)
            nameWidth = std::max(nameWidth, cellOf(entry.competitor.name.toUtf8()).width);
    QByteArray text;
    // A row of entry, or the heading for nullptr. The log stands last: no
    // column ends the row, each keeps its width.
    const auto row = [&](const FlyOffEntry *entry) {
        const auto entryColumns = [&](EntryField::Place place) {
            for (const EntryField &field : entryFields)
                if (field.place == place && hasField(field, settings))
                    appendColumn(text, entry ? field.text(*entry) : QByteArray(field.label), field.textWidth);
        };
        appendColumn(text,
            !entry            ? QByteArray("rank")
                : entry->rank ? QByteArray::number(quint64(entry->rank))
                              : QByteArray("-"),
            rankWidth);
        entryColumns(EntryField::Place::AfterRank);
        const unsigned own = entry ? fieldSettings(entry->flight) | fieldWithRank : 0U;
        for (const FlightField *field : columns)
            if (hasField(*field, settings))
                appendColumn(text,
                    !entry                      ? QByteArray(field->label)
                        : hasField(*field, own) ? field->text(entry->flight)
                                                : QByteArray("-"),
                    field->textWidth);
        if (roster) {
            Cell name;
            for (const CompetitorField &field : competitorFields) {
                if (!hasField(field, settings))
                    continue;
                const Cell cell = cellOf(entry ? field.text(entry->competitor) : QByteArray(field.label));
                if (field.textWidth > 0)
                    text += "  " + spaces(field.textWidth - cell.width) + cell.text;
                else
                    name = cell;
            }
            text += "  " + name.text + spaces(nameWidth - name.width);
        }
        entryColumns(EntryField::Place::BesideLog);
        if (!entry) {
            text += "  log\n";
            return;
        }
        const QByteArray note = flyOffNote(*entry);
        text += "  " + shownName(entry->log) + (note.isEmpty() ? QByteArray() : "  (" + note + ')') + '\n';
    };
    if (!entries.empty())
        row(nullptr);
    for (const FlyOffEntry &entry : entries)
        row(&entry);
    const FlyOffCounts counts = countFlyOff(entries);
    return text + "  " + QByteArray::number(quint64(counts.ranked)) + " ranked, "
        + QByteArray::number(quint64(counts.unproven)) + " unproven, " + QByteArray::number(quint64(counts.withoutMax))
        + " without a max\n";
}

QByteArray textPhaseRow(const QByteArray &, const PhaseRow &row)
{
    QByteArray text;
    if (row.flight == 1 && row.first) {
        for (const PhaseField &field : phaseFields)
            appendColumn(text, QByteArray(field.label), field.textWidth);
        text += '\n';
    }
    // The last column keeps its usual width here, unlike in the flights table.
    for (const PhaseField &field : phaseFields)
        appendColumn(text, field.text(row), field.textWidth);
    return text + '\n';
}

// One flight, no spikes and two maxes give "1 flight, 0 spikes, 2 maxes"; when withMax is false,
// maxes is ignored.
QByteArray textFlightsEnd(std::uint64_t flights, std::uint64_t spikes, bool withMax, std::uint64_t maxes)
{
    QByteArray end = "  " + plural(flights, "flight", "flights") + ", " + plural(spikes, "spike", "spikes");
    if (withMax)
        end += ", " + plural(maxes, "max", "maxes");
    return end + '\n';
}

// The colon follows the quoted form, so a name with a newline still makes a prefix on one line.
QByteArray textLogField(const QByteArray &log)
{
    return shownName(log) + ':';
}
