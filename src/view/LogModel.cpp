// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogModel.h"

#include "CsvFormat.h"

void MinMaxPyramid::append(std::int16_t value)
{
    Pair carry {value, value};
    std::size_t items = ++m_size; // at level 0, the values
    for (std::size_t level = 0;; ++level) {
        if (m_open.size() <= level)
            m_open.push_back(carry);
        else if (items % fan == 1)
            m_open[level] = carry; // a new block
        else {
            if (carry.first < m_open[level].first)
                m_open[level].first = carry.first;
            if (carry.second > m_open[level].second)
                m_open[level].second = carry.second;
        }
        if (items % fan != 0)
            return;
        // The block is whole: it becomes one item of the level above.
        if (m_levels.size() <= level)
            m_levels.emplace_back();
        m_levels[level].push_back(m_open[level]);
        carry = m_open[level];
        items = m_levels[level].size();
    }
}

void MinMaxPyramid::clear()
{
    m_levels.clear();
    m_open.clear();
    m_size = 0;
}

std::size_t MinMaxPyramid::bytes() const
{
    std::size_t total = m_open.capacity() * sizeof(Pair);
    for (const auto &level : m_levels)
        total += level.capacity() * sizeof(Pair);
    return total;
}

void Series::append(std::uint32_t index, const ViewRecord &record)
{
    if (m_index.empty() || record.seconds < m_lastSeconds)
        m_pieceStarts.push_back(m_index.size());
    m_lastSeconds = record.seconds;
    m_index.push_back(index);
    m_pyramid.append(record.tenths);
}

void Series::clear()
{
    m_index.clear();
    m_pieceStarts.clear();
    m_pyramid.clear();
    m_lastSeconds = 0;
}

std::size_t Series::bytes() const
{
    return m_index.capacity() * sizeof(std::uint32_t) + m_pieceStarts.capacity() * sizeof(std::size_t)
        + m_pyramid.bytes();
}

LogModel::LogModel(FlightRules rules)
    : m_rules(rules)
    , m_finder(rules)
{}

void LogModel::append(const AltData &record)
{
    m_summary.add(record);
    if (!isValidRecord(record))
        return;
    m_records.push_back({secondsOf(record), std::int16_t(tenthsOf(record)), 0, 0});
    m_finder.add(
        record, [this](const Flight &flight) { m_flights.push_back(flight); },
        [this](const FlightFinder::Point &point, bool spike) { place(point, spike); });
}

void LogModel::finish(std::uint64_t skippedBytes, bool cut)
{
    m_summary.skippedBytes = skippedBytes;
    m_summary.cut = cut;
    m_finder.finish([this](const Flight &flight) { m_flights.push_back(flight); },
        [this](const FlightFinder::Point &point, bool spike) { place(point, spike); });
    m_finished = true;
}

// The finder names records in log order, one behind: the next unplaced one.
void LogModel::place(const FlightFinder::Point &, bool spike)
{
    const auto index = std::uint32_t(m_placed++);
    ViewRecord &record = m_records[index];
    record.spike = spike ? 1 : 0;
    (spike ? m_spikes : m_track).append(index, record);
}

void LogModel::setRules(FlightRules rules)
{
    m_rules = rules;
    m_finder = FlightFinder(rules);
    m_placed = 0;
    m_track.clear();
    m_spikes.clear();
    m_flights.clear();
    for (const ViewRecord &kept : m_records)
        m_finder.addPoint(
            FlightFinder::Point {kept.seconds, kept.tenths},
            [this](const Flight &flight) { m_flights.push_back(flight); },
            [this](const FlightFinder::Point &point, bool spike) { place(point, spike); });
    if (m_finished)
        m_finder.finish([this](const Flight &flight) { m_flights.push_back(flight); },
            [this](const FlightFinder::Point &point, bool spike) { place(point, spike); });
}

QByteArray LogModel::csvRecords() const
{
    QByteArray text(csvReportHeader);
    text.reserve(int(m_records.size() * 20 + 16));
    char line[maxCsvLineSize];
    for (const ViewRecord &record : m_records) {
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
    return m_records.capacity() * sizeof(ViewRecord) + m_track.bytes() + m_spikes.bytes()
        + m_flights.capacity() * sizeof(Flight);
}
