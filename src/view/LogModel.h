// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGMODEL_H
#define LOGMODEL_H

#include "Flights.h"
#include "Summary.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A valid record as the viewer keeps it: 8 bytes, so that a log of any
// size fits (5 million records in 40 MB), and 4 more in its curve.
struct ViewRecord
{
    std::uint32_t seconds; // Hour*3600 + Min*60 + Sec
    std::int16_t tenths;   // the altitude, exactly
    std::uint8_t spike;    // 1 for a lone corrupt record
    std::uint8_t unused;
};
static_assert(sizeof(ViewRecord) == 8, "a record must stay small");

// The lowest and highest altitude at each second of the logger's clock,
// grown by adding records in any order of time. Seconds come in pages of
// 4096, allocated only where records are, with the extremes of each block
// of 64 seconds and of each page beside them: the extremes of any time range
// then cost at most two blocks of seconds and a few summaries, however many
// records it holds and however many times the clock stepped back across it.
// A redraw thus costs in proportion to the columns drawn.
class TimeIndex
{
public:
    using Pair = std::pair<std::int16_t, std::int16_t>; // lowest, highest
    static constexpr std::uint32_t pageSeconds = 4096;
    static constexpr std::uint32_t blockSeconds = 64;

    void add(std::uint32_t second, std::int16_t tenths);
    void clear();
    // The extremes over the whole seconds s with from <= s < to; false if
    // no record lies there.
    bool range(std::uint64_t from, std::uint64_t to, Pair &extremes) const;
    [[nodiscard]] std::size_t bytes() const;

private:
    struct Page
    {
        Pair seconds[pageSeconds];
        Pair blocks[pageSeconds / blockSeconds];
        Pair all;
        Page();
    };
    std::vector<std::unique_ptr<Page>> m_pages;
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
    void shrinkToFit();

    [[nodiscard]] std::size_t size() const { return m_index.size(); }
    [[nodiscard]] std::uint32_t index(std::size_t i) const { return m_index[i]; }
    // Piece p is [pieceStart(p), pieceStart(p + 1)); the last ends at size().
    [[nodiscard]] std::size_t pieces() const { return m_pieceStarts.size(); }
    [[nodiscard]] std::size_t pieceStart(std::size_t p) const { return m_pieceStarts[p]; }
    [[nodiscard]] std::size_t pieceEnd(std::size_t p) const
    {
        return p + 1 < m_pieceStarts.size() ? m_pieceStarts[p + 1] : m_index.size();
    }
    [[nodiscard]] const TimeIndex &byTime() const { return m_byTime; }
    // Memory for the indexes and pieces, and apart for the time index.
    [[nodiscard]] std::size_t bytes() const;
    [[nodiscard]] std::size_t timeIndexBytes() const { return m_byTime.bytes(); }

private:
    std::vector<std::uint32_t> m_index;
    std::vector<std::size_t> m_pieceStarts;
    TimeIndex m_byTime;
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

    // Memory held for the records and the curves, and apart for the time
    // indexes, which grow with the span of the clock, not with the records.
    [[nodiscard]] std::size_t bytes() const;
    [[nodiscard]] std::size_t timeIndexBytes() const;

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

#endif
