// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogModel.h"

#include "CsvFormat.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

constexpr TimeIndex::Pair none {std::numeric_limits<std::int16_t>::max(), std::numeric_limits<std::int16_t>::min()};

ViewRecord viewRecord(const FlightFinder::Point &point, bool spike, std::uint32_t day)
{
    return {point.seconds + day * daySeconds, std::int16_t(point.tenths), std::uint8_t(spike), std::uint8_t(day)};
}

void merge(TimeIndex::Pair &into, const TimeIndex::Pair &p)
{
    into.first = std::min(into.first, p.first);
    into.second = std::max(into.second, p.second);
}

} // namespace

TimeIndex::Page::Page()
    : all(none)
{
    std::fill(std::begin(seconds), std::end(seconds), none);
    std::fill(std::begin(blocks), std::end(blocks), none);
}

TimeIndex::Page &TimeIndex::page(std::uint32_t second)
{
    const std::size_t page = second / pageSeconds;
    if (m_pages.size() <= page)
        m_pages.resize(page + 1);
    if (!m_pages[page])
        m_pages[page] = std::make_unique<Page>();
    m_last = m_pages[page].get();
    m_lastPage = std::uint32_t(page);
    return *m_last;
}

void TimeIndex::clear()
{
    m_pages.clear();
    m_last = nullptr;
    m_lastPage = 0;
}

bool TimeIndex::range(std::uint64_t from, std::uint64_t to, Pair &extremes) const
{
    extremes = none;
    to = std::min<std::uint64_t>(to, std::uint64_t(m_pages.size()) * pageSeconds);
    while (from < to) {
        const Page *here = m_pages[std::size_t(from / pageSeconds)].get();
        const std::uint64_t pageStart = from - from % pageSeconds;
        const std::uint64_t pageEnd = std::min<std::uint64_t>(to, pageStart + pageSeconds);
        if (!here) {
            from = pageEnd;
            continue;
        }
        if (from == pageStart && pageEnd == pageStart + pageSeconds) {
            merge(extremes, here->all);
            from = pageEnd;
            continue;
        }
        auto s = std::uint32_t(from - pageStart);
        const auto end = std::uint32_t(pageEnd - pageStart);
        while (s < end) {
            if (s % blockSeconds == 0 && s + blockSeconds <= end) {
                merge(extremes, here->blocks[s / blockSeconds]);
                s += blockSeconds;
            } else {
                merge(extremes, here->seconds[s]);
                ++s;
            }
        }
        from = pageEnd;
    }
    return extremes.first <= extremes.second;
}

std::size_t TimeIndex::bytes() const
{
    const auto held = std::count_if(m_pages.begin(), m_pages.end(), [](const auto &p) { return p != nullptr; });
    return m_pages.capacity() * sizeof(std::unique_ptr<Page>) + std::size_t(held) * sizeof(Page);
}

void Series::shrinkToFit()
{
    m_records.shrink_to_fit();
    m_pieceStarts.shrink_to_fit();
}

void Series::clear()
{
    m_records.clear();
    m_pieceStarts.clear();
    m_byTime.clear();
    m_latestBefore = 0;
}

std::size_t Series::bytes() const
{
    return m_records.capacity() * sizeof(ViewRecord) + m_pieceStarts.capacity() * sizeof(std::size_t);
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
    // A record decides what the provisional reading only guessed.
    m_provisional.any = false;
    m_finder.add(
        record, [this](const Flight &flight) { addFlight(flight); },
        [this](const FlightFinder::Point &point, bool spike, std::uint32_t day) { place(point, spike, day); });
    noteRaise();
}

void LogModel::noteRaise()
{
    // A record ends at most one raise: the low one after its top.
    const RaiseCounter *counter = m_finder.raises();
    if (counter && counter->found() > m_raises.size())
        m_raises.push_back(counter->last());
}

void LogModel::reserve(std::size_t records)
{
    // Virtual room: pages that stay unused are never touched.
    m_track.reserve(records);
    m_spikes.reserve(records);
    m_spikeBits.reserve(records / 64 + 1);
}

void LogModel::settle()
{
    m_provisional = {};
    if (m_finished)
        return;
    // On a copy of the rule: the held record is placed there as the log's
    // end would place it, and the model's own rule goes on as if nothing
    // happened. A copy is the ground window's 128 KiB, once per quiet line.
    FlightFinder ended = m_finder;
    ended.finish([this](const Flight &flight) { m_provisional.flights.push_back(flight); },
        [this](const FlightFinder::Point &point, bool spike, std::uint32_t day) {
            m_provisional.any = true;
            m_provisional.record = viewRecord(point, spike, day);
        });
    if (!m_provisional.any)
        m_provisional = {};
}

std::vector<const Flight *> LogModel::flightsShownAfter(bool &provisional) const
{
    std::vector<const Flight *> shown;
    provisional = m_provisional.any && !m_provisional.flights.empty();
    if (provisional) {
        std::transform(m_provisional.flights.begin(), m_provisional.flights.end(), std::back_inserter(shown),
            [](const Flight &flight) { return &flight; });
    } else if (const Flight *inAir = flightInAir()) {
        shown.push_back(inAir);
    }
    return shown;
}

void LogModel::finish(std::uint64_t skippedBytes, bool cut)
{
    m_provisional = {};
    m_summary.skippedBytes = skippedBytes;
    m_summary.cut = cut;
    m_finder.finish([this](const Flight &flight) { addFlight(flight); },
        [this](const FlightFinder::Point &point, bool spike, std::uint32_t day) { place(point, spike, day); });
    noteRaise();
    m_finished = true;
    // A finished log keeps what it holds, not the room it grew into.
    m_track.shrinkToFit();
    m_spikes.shrinkToFit();
    m_spikeBits.shrink_to_fit();
}

void LogModel::place(const FlightFinder::Point &point, bool spike, std::uint32_t day)
{
    const std::size_t i = m_placed++;
    if (i % 64 == 0)
        m_spikeBits.push_back(0);
    if (spike)
        m_spikeBits.back() |= std::uint64_t {1} << (i % 64);
    m_passedMidnight = m_passedMidnight || day > 0;
    (spike ? m_spikes : m_track).append(viewRecord(point, spike, day));
}

void LogModel::addFlight(const Flight &flight)
{
    // The record that ended a flight is placed before the flight is told:
    // a landing, a step back, which is earlier than the flight's end, or a
    // break, later by more than a minute. Only the log's end leaves the last
    // airborne record last.
    const ViewRecord &last = m_track.at(m_track.size() - 1);
    const std::size_t after = flight.landed || last.seconds != flight.endClock() ? 1 : 0;
    m_flightTracks.push_back(m_track.size() - after - std::size_t(flight.records));
    m_flights.push_back(flight);
    // Glide and climb are the flight's own shade; the rest is drawn apart.
    if (const PhaseFinder *phases = m_finder.phases())
        for (const Phase &phase : phases->phases())
            if (phase.kind == PhaseKind::Lift || phase.kind == PhaseKind::Dt)
                m_phaseSpans.push_back({phase.kind, double(phases->path()[phase.first].seconds),
                    double(phases->path()[phase.last].seconds)});
}

std::pair<std::size_t, std::size_t> LogModel::flightTrack(std::size_t flight) const
{
    const std::size_t first = m_flightTracks[flight];
    return {first, first + std::size_t(m_flights[flight].records)};
}

std::size_t LogModel::flightTop(std::size_t flight) const
{
    const auto [first, end] = flightTrack(flight);
    const Flight &f = m_flights[flight];
    std::size_t i = first;
    while (i + 1 < end && !(m_track.at(i).seconds == f.maxClock() && m_track.at(i).tenths == f.maxTenths))
        ++i;
    return i;
}

long LogModel::flightOfTrack(std::size_t trackIndex) const
{
    const auto after = std::upper_bound(m_flightTracks.begin(), m_flightTracks.end(), trackIndex);
    if (after == m_flightTracks.begin())
        return -1;
    const auto flight = std::size_t(after - m_flightTracks.begin()) - 1;
    return trackIndex < flightTrack(flight).second ? long(flight) : -1;
}

template <typename Fn>
void LogModel::forEachRecord(const Fn &fn) const
{
    std::size_t inTrack = 0, inSpikes = 0;
    for (std::size_t i = 0; i < m_placed; ++i) {
        const bool spike = (m_spikeBits[i / 64] >> (i % 64)) & 1;
        fn(spike ? m_spikes.at(inSpikes++) : m_track.at(inTrack++));
    }
}

namespace {

// The place among the valid records of the track record trackIndex,
// walking the spike bits a word at a time from word w, with before track
// records in the words passed; both left where it was found, so that
// ascending lookups share one pass. placed for none.
std::size_t validIndexFrom(const std::vector<std::uint64_t> &spikeBits, std::size_t placed, std::size_t trackIndex,
    std::size_t &w, std::size_t &before)
{
    for (; w < spikeBits.size(); ++w) {
        const std::size_t inWord = std::min<std::size_t>(64, placed - w * 64);
        const std::uint64_t bits = spikeBits[w];
        const std::size_t onTrack = inWord - std::size_t(__builtin_popcountll(bits));
        if (trackIndex < before + onTrack) {
            std::size_t left = trackIndex - before;
            for (std::size_t b = 0;; ++b)
                if (!((bits >> b) & 1) && left-- == 0)
                    return w * 64 + b;
        }
        before += onTrack;
    }
    return placed;
}

} // namespace

// A click or a change of the heights costs a pass over 1 bit a record,
// 80 µs for 5 million.
std::size_t LogModel::validIndexOfTrack(std::size_t trackIndex) const
{
    std::size_t w = 0, before = 0;
    return validIndexFrom(m_spikeBits, m_placed, trackIndex, w, before);
}

std::vector<std::pair<std::size_t, std::size_t>> LogModel::flightSpans() const
{
    // One pass for all of them: a log of 100,000 flights is entered in the
    // time of one lookup, not 200,000.
    std::vector<std::pair<std::size_t, std::size_t>> spans(m_flights.size());
    std::size_t w = 0, before = 0;
    for (std::size_t i = 0; i < m_flights.size(); ++i) {
        const auto [first, end] = flightTrack(i);
        spans[i].first = validIndexFrom(m_spikeBits, m_placed, first, w, before);
        spans[i].second = validIndexFrom(m_spikeBits, m_placed, end > first ? end - 1 : first, w, before);
    }
    return spans;
}

long LogModel::trackIndexOfValid(std::size_t validIndex) const
{
    if (validIndex >= m_placed || ((m_spikeBits[validIndex / 64] >> (validIndex % 64)) & 1))
        return -1;
    std::size_t spikesBefore = 0;
    for (std::size_t w = 0; w < validIndex / 64; ++w)
        spikesBefore += std::size_t(__builtin_popcountll(m_spikeBits[w]));
    const std::uint64_t below = (std::uint64_t {1} << (validIndex % 64)) - 1;
    spikesBefore += std::size_t(__builtin_popcountll(m_spikeBits[validIndex / 64] & below));
    return long(validIndex - spikesBefore);
}

std::vector<ViewRecord> LogModel::records() const
{
    std::vector<ViewRecord> all;
    all.reserve(m_placed);
    forEachRecord([&all](const ViewRecord &record) { all.push_back(record); });
    return all;
}

void LogModel::noteScan(std::uint64_t skippedBytes, bool cut)
{
    m_summary.skippedBytes = skippedBytes;
    m_summary.cut = cut;
}

void LogModel::setRules(FlightRules rules)
{
    std::vector<ViewRecord> all = records();
    // A log still being read has a record held back for the spike check,
    // not yet placed: it must not be lost.
    FlightFinder::Point held {};
    if (m_finder.held(held))
        all.push_back(viewRecord(held, false, 0));
    m_rules = rules;
    m_finder = FlightFinder(rules);
    m_placed = 0;
    m_passedMidnight = false;
    m_spikeBits.clear();
    m_track.clear();
    m_spikes.clear();
    m_flights.clear();
    m_flightTracks.clear();
    m_raises.clear();
    m_phaseSpans.clear();
    for (const ViewRecord &kept : all) {
        m_finder.addPoint(
            FlightFinder::Point {kept.stamp(), kept.tenths}, [this](const Flight &flight) { addFlight(flight); },
            [this](const FlightFinder::Point &point, bool spike, std::uint32_t day) { place(point, spike, day); });
        noteRaise();
    }
    if (m_finished) {
        m_finder.finish([this](const Flight &flight) { addFlight(flight); },
            [this](const FlightFinder::Point &point, bool spike, std::uint32_t day) { place(point, spike, day); });
        noteRaise();
        m_track.shrinkToFit();
        m_spikes.shrinkToFit();
    }
}

QByteArray LogModel::csvRecords() const
{
    QByteArray text(csvReportHeader);
    text.reserve(int(recordCount() * 20 + 16));
    forEachRecord([&text](const ViewRecord &record) {
        char line[maxCsvLineSize];
        text.append(line, int(formatCsvLine(record.stamp(), record.tenths, line)));
    });
    return text;
}

QByteArray LogModel::csvFlights(const QByteArray &log) const
{
    QByteArray text(csvFlightsHeader(fieldSettings(m_rules)));
    for (const Flight &flight : m_flights)
        text += csvFlightRow(log, flight); // cppcheck-suppress useStlAlgorithm
    return text;
}

std::size_t LogModel::bytes() const
{
    return m_track.bytes() + m_spikes.bytes() + m_spikeBits.capacity() * sizeof(std::uint64_t)
        + m_flights.capacity() * (sizeof(Flight) + sizeof(std::size_t))
        + m_raises.capacity() * sizeof(RaiseCounter::Raise);
}

std::size_t LogModel::timeIndexBytes() const
{
    return m_track.timeIndexBytes() + m_spikes.timeIndexBytes();
}
