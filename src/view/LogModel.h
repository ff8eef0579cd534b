// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGMODEL_H
#define LOGMODEL_H

#include "Flights.h"
#include "Summary.h"

#include <QByteArray>
#include <cstdint>
#include <utility>
#include <vector>

// A valid record as the viewer keeps it: 8 bytes, so that a log of any
// size fits (5 million records in 40 MB).
struct ViewRecord
{
    std::uint32_t seconds; // Hour*3600 + Min*60 + Sec
    std::int16_t tenths;   // the altitude, exactly
    std::uint8_t spike;    // 1 for a lone corrupt record
    std::uint8_t unused;
};
static_assert(sizeof(ViewRecord) == 8, "a record must stay small");

// The lowest and highest of a run of values, grown by appending: level 0
// holds a pair per block of fan values, each level above a pair per block
// of fan pairs below. A range's extremes then cost a few blocks per level,
// however long the range: a redraw costs in proportion to the columns drawn,
// not to the records in view.
class MinMaxPyramid
{
public:
    static constexpr std::size_t fan = 32;
    using Pair = std::pair<std::int16_t, std::int16_t>;

    void append(std::int16_t value);
    void clear();
    [[nodiscard]] std::size_t size() const { return m_size; }

    // The extremes of values [from, to), which must not be empty; value(i)
    // gives value i itself, which the pyramid does not keep.
    template <typename Value>
    [[nodiscard]] Pair range(std::size_t from, std::size_t to, const Value &value) const;

    [[nodiscard]] std::size_t bytes() const;

private:
    template <typename Value>
    Pair rangeAt(std::size_t level, std::size_t from, std::size_t to, const Value &value) const;

    // m_levels[k] has a pair per complete block of fan^(k+1) values.
    std::vector<std::vector<Pair>> m_levels;
    // The extremes of each level's block still being filled.
    std::vector<Pair> m_open;
    std::size_t m_size = 0;
};

// The records of one curve (the track, or the spikes), in log order, as
// indexes into the log's records, cut into pieces wherever the time steps
// back: within a piece the times never fall, so a time range is found by
// binary search.
class Series
{
public:
    void append(std::uint32_t index, const ViewRecord &record);
    void clear();

    [[nodiscard]] std::size_t size() const { return m_index.size(); }
    [[nodiscard]] std::uint32_t index(std::size_t i) const { return m_index[i]; }
    // Piece p is [pieceStart(p), pieceStart(p + 1)); the last ends at size().
    [[nodiscard]] std::size_t pieces() const { return m_pieceStarts.size(); }
    [[nodiscard]] std::size_t pieceStart(std::size_t p) const { return m_pieceStarts[p]; }
    [[nodiscard]] std::size_t pieceEnd(std::size_t p) const
    {
        return p + 1 < m_pieceStarts.size() ? m_pieceStarts[p + 1] : m_index.size();
    }
    [[nodiscard]] const MinMaxPyramid &pyramid() const { return m_pyramid; }
    [[nodiscard]] std::size_t bytes() const;

private:
    std::vector<std::uint32_t> m_index;
    std::vector<std::size_t> m_pieceStarts;
    MinMaxPyramid m_pyramid;
    std::uint32_t m_lastSeconds = 0;
};

// One log: its valid records, the track and the spikes of the flights rule,
// its flights and its summary. It grows by appending records as they are
// read, so that a live line can feed it as well as a file.
class LogModel
{
public:
    explicit LogModel(FlightRules rules = {});

    // Every record of the log, valid or not, in order.
    void append(const AltData &record);
    // The log's end: the last record is placed, a flight in the air ends.
    // skippedBytes and cut come from the scanner.
    void finish(std::uint64_t skippedBytes, bool cut);

    // The flights rule anew, with other heights, over the records kept.
    void setRules(FlightRules rules);
    [[nodiscard]] FlightRules rules() const { return m_rules; }

    [[nodiscard]] const std::vector<ViewRecord> &records() const { return m_records; }
    [[nodiscard]] const Series &track() const { return m_track; }
    [[nodiscard]] const Series &spikes() const { return m_spikes; }
    [[nodiscard]] const std::vector<Flight> &flights() const { return m_flights; }
    [[nodiscard]] const LogSummary &summary() const { return m_summary; }
    [[nodiscard]] std::uint64_t spikeCount() const { return m_finder.spikes(); }
    [[nodiscard]] bool finished() const { return m_finished; }

    // The records, as altlog -f csv writes them.
    [[nodiscard]] QByteArray csvRecords() const;
    // The flights, as altlog -F -f csv writes them, for a log named log.
    [[nodiscard]] QByteArray csvFlights(const QByteArray &log) const;

    // Memory held for the records and the curves, pyramids included.
    [[nodiscard]] std::size_t bytes() const;

private:
    void place(const FlightFinder::Point &point, bool spike);

    FlightRules m_rules;
    FlightFinder m_finder;
    std::vector<ViewRecord> m_records;
    std::size_t m_placed = 0; // records known to be track or spike
    Series m_track;
    Series m_spikes;
    std::vector<Flight> m_flights;
    LogSummary m_summary;
    bool m_finished = false;
};

template <typename Value>
MinMaxPyramid::Pair MinMaxPyramid::range(std::size_t from, std::size_t to, const Value &value) const
{
    return rangeAt(0, from, to, value);
}

// Values at level 0 are the caller's; at level k > 0, the pairs of level
// k - 1. The whole blocks in [from, to) come from the level above.
template <typename Value>
MinMaxPyramid::Pair MinMaxPyramid::rangeAt(
    std::size_t level, std::size_t from, std::size_t to, const Value &value) const
{
    const auto at = [&](std::size_t i) -> Pair {
        if (level == 0) {
            const std::int16_t v = value(i);
            return {v, v};
        }
        return m_levels[level - 1][i];
    };
    Pair result = at(from);
    const auto merge = [&result](const Pair &p) {
        if (p.first < result.first)
            result.first = p.first;
        if (p.second > result.second)
            result.second = p.second;
    };
    const std::size_t firstBlock = (from + fan - 1) / fan;
    const std::size_t endBlock = to / fan;
    if (level >= m_levels.size() || firstBlock >= endBlock || endBlock > m_levels[level].size()) {
        for (std::size_t i = from + 1; i < to; ++i)
            merge(at(i));
        return result;
    }
    for (std::size_t i = from + 1; i < firstBlock * fan; ++i)
        merge(at(i));
    merge(rangeAt(level + 1, firstBlock, endBlock, value));
    for (std::size_t i = endBlock * fan; i < to; ++i)
        merge(at(i));
    return result;
}

#endif
