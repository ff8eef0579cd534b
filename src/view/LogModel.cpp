// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogModel.h"

#include "CsvFormat.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

// Lowest above highest, so merging any altitude replaces both ends, and a pair that nothing was
// merged into still has first > second: range() tells an empty span by that.
constexpr TimeIndex::Pair none {std::numeric_limits<std::int16_t>::max(), std::numeric_limits<std::int16_t>::min()};

void merge(TimeIndex::Pair &into, const TimeIndex::Pair &p)
{
    into.first = std::min(into.first, p.first);
    into.second = std::max(into.second, p.second);
}

} // namespace

// Every pair must start as none: a zeroed one would read as a record at altitude 0.
TimeIndex::Page::Page()
    : all(none)
{
    std::fill(std::begin(seconds), std::end(seconds), none);
    std::fill(std::begin(blocks), std::end(blocks), none);
}

void TimeIndex::add(std::uint32_t second, std::int16_t tenths)
{
    // Second 36125 (10:02:05) falls in page 8, which starts at 32768, at offset 3357, in block 52
    // of that page.
    const std::size_t page = second / pageSeconds;
    if (m_pages.size() <= page)
        m_pages.resize(page + 1);
    // Growing the vector leaves the skipped pages null; range() steps over them.
    if (!m_pages[page])
        m_pages[page] = std::make_unique<Page>();
    Page &p = *m_pages[page];
    const Pair value {tenths, tenths};
    const std::uint32_t at = second % pageSeconds;
    // All three levels take each value, since range() may read any one of them in place of those
    // below it.
    merge(p.seconds[at], value);
    merge(p.blocks[at / blockSeconds], value);
    merge(p.all, value);
}

void TimeIndex::clear()
{
    m_pages.clear();
}

bool TimeIndex::range(std::uint64_t from, std::uint64_t to, Pair &extremes) const
{
    extremes = none;
    // Past the last page there are no records; the limit also keeps the page lookup below within
    // the vector.
    to = std::min<std::uint64_t>(to, std::uint64_t(m_pages.size()) * pageSeconds);
    while (from < to) {
        const Page *page = m_pages[std::size_t(from / pageSeconds)].get();
        const std::uint64_t pageStart = from - from % pageSeconds;
        const std::uint64_t pageEnd = std::min<std::uint64_t>(to, pageStart + pageSeconds);
        if (!page) {
            from = pageEnd;
            continue;
        }
        // With at least three pages, 4000 to 8300 takes seconds 4000 to 4031 singly, then block 63
        // of page 0, page 1 by its total, and in page 2 block 0 and 44 single seconds.
        if (from == pageStart && pageEnd == pageStart + pageSeconds) {
            merge(extremes, page->all);
            from = pageEnd;
            continue;
        }
        auto s = std::uint32_t(from - pageStart);
        const auto end = std::uint32_t(pageEnd - pageStart);
        while (s < end) {
            // A block's summary serves only when the block lies wholly inside the range; otherwise
            // it could bring in extremes from seconds outside it.
            if (s % blockSeconds == 0 && s + blockSeconds <= end) {
                merge(extremes, page->blocks[s / blockSeconds]);
                s += blockSeconds;
            } else {
                merge(extremes, page->seconds[s]);
                ++s;
            }
        }
        from = pageEnd;
    }
    return extremes.first <= extremes.second;
}

std::size_t TimeIndex::bytes() const
{
    // The pointers count even where no page was allocated.
    std::size_t total = m_pages.capacity() * sizeof(std::unique_ptr<Page>);
    for (const auto &page : m_pages)
        total += page ? sizeof(Page) : 0;
    return total;
}

void Series::append(std::uint32_t index, const ViewRecord &record)
{
    // Runs before the index is pushed, so size() is the new record's own position. Equal times
    // stay in one piece: 10, 12, 12, 5, 7 gives pieces starting at 0 and 3.
    if (m_index.empty() || record.seconds < m_lastSeconds)
        m_pieceStarts.push_back(m_index.size());
    m_lastSeconds = record.seconds;
    m_index.push_back(index);
    m_byTime.add(record.seconds, record.tenths);
}

void Series::shrinkToFit()
{
    m_index.shrink_to_fit();
    m_pieceStarts.shrink_to_fit();
}

void Series::clear()
{
    m_index.clear();
    m_pieceStarts.clear();
    m_byTime.clear();
    m_lastSeconds = 0;
}

std::size_t Series::bytes() const
{
    return m_index.capacity() * sizeof(std::uint32_t) + m_pieceStarts.capacity() * sizeof(std::size_t);
}

LogModel::LogModel(FlightRules rules)
    : m_rules(rules)
    , m_finder(rules)
{}

void LogModel::append(const AltData &record)
{
    // The summary takes invalid records too; they get no place in m_records, so the curves'
    // indexes count valid records only.
    m_summary.add(record);
    if (!isValidRecord(record))
        return;
    // Stored before the finder sees it, because place() looks records up in m_records.
    m_records.push_back({secondsOf(record), std::int16_t(tenthsOf(record)), 0, 0});
    m_finder.add(
        record, [this](const Flight &flight) { m_flights.push_back(flight); },
        [this](const FlightFinder::Point &point, bool spike) { place(point, spike); });
}

void LogModel::finish(std::uint64_t skippedBytes, bool cut)
{
    m_summary.skippedBytes = skippedBytes;
    m_summary.cut = cut;
    // Places the record the finder still holds back, so it must come before the curves are shrunk.
    m_finder.finish([this](const Flight &flight) { m_flights.push_back(flight); },
        [this](const FlightFinder::Point &point, bool spike) { place(point, spike); });
    m_finished = true;
    // Appending doubles a vector's room as it goes; a finished log keeps
    // what it holds.
    m_records.shrink_to_fit();
    m_track.shrinkToFit();
    m_spikes.shrinkToFit();
}

// The finder names records in log order, one behind: the next unplaced one.
void LogModel::place(const FlightFinder::Point &, bool spike)
{
    // The position comes from the count alone, so the finder must report each stored record
    // exactly once.
    const auto index = std::uint32_t(m_placed++);
    ViewRecord &record = m_records[index];
    // Written for both outcomes, so a replay under new rules clears an old mark.
    record.spike = spike ? 1 : 0;
    (spike ? m_spikes : m_track).append(index, record);
}

// Replays the stored records through a new finder. The summary does not depend on the heights and
// stays as it is.
void LogModel::setRules(FlightRules rules)
{
    m_rules = rules;
    m_finder = FlightFinder(rules);
    // The replay places from the first record again; without this, place() would index past the
    // end of m_records.
    m_placed = 0;
    m_track.clear();
    m_spikes.clear();
    m_flights.clear();
    for (const ViewRecord &kept : m_records)
        m_finder.addPoint(
            FlightFinder::Point {kept.seconds, kept.tenths},
            [this](const Flight &flight) { m_flights.push_back(flight); },
            [this](const FlightFinder::Point &point, bool spike) { place(point, spike); });
    // While the log still grows, the last record stays pending in the new finder, and the next
    // append() carries on from there.
    if (m_finished) {
        m_finder.finish([this](const Flight &flight) { m_flights.push_back(flight); },
            [this](const FlightFinder::Point &point, bool spike) { place(point, spike); });
        m_track.shrinkToFit();
        m_spikes.shrinkToFit();
    }
}

QByteArray LogModel::csvRecords() const
{
    QByteArray text(csvReportHeader);
    text.reserve(int(m_records.size() * 20 + 16));
    char line[maxCsvLineSize];
    for (const ViewRecord &record : m_records) {
        // Each put() returns the end of what it wrote, where the next part begins; p - line is
        // then the line's length.
        char *p = Hours(record.seconds).put(line);
        *p++ = ',';
        p = Altitude(record.tenths).put(p);
        *p++ = '\n';
        text.append(line, int(p - line));
    }
    return text;
}

QByteArray LogModel::csvFlights(const QByteArray &log) const
{
    QByteArray text(csvFlightsHeader);
    for (const Flight &flight : m_flights)
        text += csvFlightRow(log, flight);
    return text;
}

std::size_t LogModel::bytes() const
{
    // Counts capacity, not size, so the figure can be higher before finish() has trimmed the
    // vectors.
    return m_records.capacity() * sizeof(ViewRecord) + m_track.bytes() + m_spikes.bytes()
        + m_flights.capacity() * sizeof(Flight);
}

std::size_t LogModel::timeIndexBytes() const
{
    return m_track.timeIndexBytes() + m_spikes.timeIndexBytes();
}
