// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGMODEL_H
#define LOGMODEL_H

#include "Flights.h"
#include "Summary.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// A valid record as the viewer keeps it: 8 bytes, once, in its curve, so
// that a log of any size fits (5 million records in 40 MB).
struct ViewRecord
{
    // On the log's continued clock (LogClock): Hour*3600 + Min*60 + Sec,
    // plus a day for each midnight passed, so that a flight across midnight
    // is drawn and measured as one.
    std::uint32_t seconds;
    std::int16_t tenths; // the altitude, exactly
    std::uint8_t spike;  // 1 for a lone corrupt record
    std::uint8_t day;    // the midnights passed

    // Hour*3600 + Min*60 + Sec, as the log stamps it and outputs print it.
    [[nodiscard]] std::uint32_t stamp() const { return seconds - day * daySeconds; }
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
    Page &page(std::uint32_t second);

    std::vector<std::unique_ptr<Page>> m_pages;
    // Records mostly come second after second: the page of the last one.
    Page *m_last = nullptr;
    std::uint32_t m_lastPage = 0;
};

inline void TimeIndex::add(std::uint32_t second, std::int16_t tenths)
{
    Page &p = second / pageSeconds == m_lastPage && m_last ? *m_last : page(second);
    const std::uint32_t at = second % pageSeconds;
    const auto merge = [tenths](Pair &into) {
        if (tenths < into.first)
            into.first = tenths;
        if (tenths > into.second)
            into.second = tenths;
    };
    merge(p.seconds[at]);
    merge(p.blocks[at / blockSeconds]);
    merge(p.all);
}

// The records of one curve (the track, or the spikes), in log order, cut
// into pieces wherever the time steps back: within a piece the times never
// fall, so a time range is found by binary search.
class Series
{
public:
    void append(const ViewRecord &record)
    {
        if (m_records.empty() || record.seconds < m_records.back().seconds) {
            // Times rise within a piece: only a piece's first and last
            // record can be the series' earliest and latest, so they are
            // looked at once a piece, not once a record.
            if (m_records.empty() || record.seconds < m_earliest)
                m_earliest = record.seconds;
            if (!m_records.empty())
                m_latestBefore = std::max(m_latestBefore, m_records.back().seconds);
            m_pieceStarts.push_back(m_records.size());
        }
        m_records.push_back(record);
        m_byTime.add(record.seconds, record.tenths);
    }
    void reserve(std::size_t records) { m_records.reserve(records); }
    void clear();
    void shrinkToFit();

    [[nodiscard]] std::size_t size() const { return m_records.size(); }
    [[nodiscard]] const ViewRecord &at(std::size_t i) const { return m_records[i]; }
    // Piece p is [pieceStart(p), pieceEnd(p)).
    [[nodiscard]] std::size_t pieces() const { return m_pieceStarts.size(); }
    [[nodiscard]] std::size_t pieceStart(std::size_t p) const { return m_pieceStarts[p]; }
    [[nodiscard]] std::size_t pieceEnd(std::size_t p) const
    {
        return p + 1 < m_pieceStarts.size() ? m_pieceStarts[p + 1] : m_records.size();
    }
    // The piece that holds record i.
    [[nodiscard]] std::size_t pieceOf(std::size_t i) const
    {
        return std::size_t(std::upper_bound(m_pieceStarts.begin(), m_pieceStarts.end(), i) - m_pieceStarts.begin()) - 1;
    }
    [[nodiscard]] const TimeIndex &byTime() const { return m_byTime; }
    // The earliest and the latest time of a record, which a step back of
    // the clock can put anywhere in the series; only when not empty.
    [[nodiscard]] std::uint32_t earliest() const { return m_earliest; }
    [[nodiscard]] std::uint32_t latest() const { return std::max(m_latestBefore, m_records.back().seconds); }
    // Memory for the records and pieces, and apart for the time index.
    [[nodiscard]] std::size_t bytes() const;
    [[nodiscard]] std::size_t timeIndexBytes() const { return m_byTime.bytes(); }

private:
    std::vector<ViewRecord> m_records;
    std::vector<std::size_t> m_pieceStarts;
    TimeIndex m_byTime;
    std::uint32_t m_earliest = 0;
    std::uint32_t m_latestBefore = 0; // the latest before the last piece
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
    // Room for about this many valid records, so that a log read whole is
    // not copied as it grows.
    void reserve(std::size_t records);

    // For a log still being read: the scanner's state so far, for the
    // summary, which finish() otherwise sets.
    void noteScan(std::uint64_t skippedBytes, bool cut);
    [[nodiscard]] bool finished() const { return m_finished; }
    // A flight in the air that the log has not yet shown over; nullptr when
    // none, and always once the log is finished.
    [[nodiscard]] const Flight *flightInAir() const { return m_finished ? nullptr : m_finder.inAir(); }
    // The flights shown after flights() while the log is read: the one in
    // the air, or every one the provisional reading ends (the held record
    // may end one and start another, which the log's end ends too); none
    // once it is finished. provisional tells which.
    [[nodiscard]] std::vector<const Flight *> flightsShownAfter(bool &provisional) const;

    // What a log still being read would hold if it ended now: the record
    // held back for the spike check, placed, and the flight in the air as
    // that record ends it (landed, if it is below the ground's height).
    // Nothing in the model changes: the next record decides as ever.
    struct Provisional
    {
        bool any = false;
        ViewRecord record {};
        std::vector<Flight> flights;
    };
    // The line went quiet: the provisional reading, until the next record.
    void settle();
    [[nodiscard]] const Provisional *provisional() const { return m_provisional.any ? &m_provisional : nullptr; }

    // The flights rule anew, with other heights, over the records kept.
    void setRules(FlightRules rules);
    [[nodiscard]] FlightRules rules() const { return m_rules; }

    // The valid records in log order, each marked whether a spike: made
    // from the two curves, for exports and checks.
    [[nodiscard]] std::vector<ViewRecord> records() const;
    [[nodiscard]] std::size_t recordCount() const { return m_track.size() + m_spikes.size(); }
    [[nodiscard]] const Series &track() const { return m_track; }
    [[nodiscard]] const Series &spikes() const { return m_spikes; }
    // Whether the clock passed midnight, so that times past a day on the
    // continued clock are the next day's.
    [[nodiscard]] bool passedMidnight() const { return m_passedMidnight; }
    [[nodiscard]] const std::vector<Flight> &flights() const { return m_flights; }
    // Every raise on the ground the signature counts, in log order; none
    // when no signature is counted.
    [[nodiscard]] const std::vector<RaiseCounter::Raise> &raises() const { return m_raises; }
    // The flights' lift and dethermaliser phases, on the continued clock,
    // first to last second; empty unless the rules ask for phases.
    struct PhaseSpan
    {
        PhaseKind kind;
        double from, to;
    };
    [[nodiscard]] const std::vector<PhaseSpan> &phaseSpans() const { return m_phaseSpans; }
    // Where flight i's airborne records lie in the track: [first, end), all
    // in one piece, since a flight never spans a step back of the
    // continued clock.
    [[nodiscard]] std::pair<std::size_t, std::size_t> flightTrack(std::size_t flight) const;
    // The place in the track of flight i's top: its first highest record.
    [[nodiscard]] std::size_t flightTop(std::size_t flight) const;
    // The flight whose airborne records hold track record i; -1 for none.
    [[nodiscard]] long flightOfTrack(std::size_t trackIndex) const;
    [[nodiscard]] const LogSummary &summary() const { return m_summary; }
    [[nodiscard]] std::uint64_t spikeCount() const { return m_finder.spikes(); }
    [[nodiscard]] std::uint64_t maxCount() const { return m_finder.maxes(); }

    // A record's place among the log's valid records, which no change of
    // the heights moves, against its place in the track, which one does.
    [[nodiscard]] std::size_t validIndexOfTrack(std::size_t trackIndex) const;
    // -1 when that valid record is a spike, or there is none.
    [[nodiscard]] long trackIndexOfValid(std::size_t validIndex) const;
    // Each flight's first and last airborne record by their place among
    // the valid records: what the flight is known by, whatever the clock
    // does, and what two findings of it under other heights share.
    [[nodiscard]] std::vector<std::pair<std::size_t, std::size_t>> flightSpans() const;

    // The records, as altlog -f csv writes them.
    [[nodiscard]] QByteArray csvRecords() const;
    // The flights, as altlog -F -f csv writes them, for a log named log.
    [[nodiscard]] QByteArray csvFlights(const QByteArray &log) const;

    // Memory held for the records and the curves, and apart for the time
    // indexes, which grow with the span of the clock, not with the records.
    [[nodiscard]] std::size_t bytes() const;
    [[nodiscard]] std::size_t timeIndexBytes() const;

private:
    void place(const FlightFinder::Point &point, bool spike, std::uint32_t day);
    void addFlight(const Flight &flight);
    // Keeps the raise the last record ended, if it ended one.
    void noteRaise();

    // Calls fn(const ViewRecord &) for every placed record in log order.
    template <typename Fn>
    void forEachRecord(const Fn &fn) const;

    FlightRules m_rules;
    FlightFinder m_finder;
    // Bit i: the i-th valid record is a spike; with the curves, log order.
    std::vector<std::uint64_t> m_spikeBits;
    std::size_t m_placed = 0;
    bool m_passedMidnight = false;
    Series m_track;
    Series m_spikes;
    std::vector<Flight> m_flights;
    std::vector<std::size_t> m_flightTracks; // each flight's first airborne record
    std::vector<RaiseCounter::Raise> m_raises;
    std::vector<PhaseSpan> m_phaseSpans;
    LogSummary m_summary;
    bool m_finished = false;
    Provisional m_provisional;
};

#endif
