// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PHASEFINDER_H
#define PHASEFINDER_H

#include "FlightRules.h"
#include "WindowSums.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct Flight;

// What a model does over a stretch of its flight.
enum class PhaseKind : std::uint8_t { Climb, Glide, Lift, Dt };
const char *phaseKindName(PhaseKind kind);

// One phase: the flight's track records first to last, both included, as
// places in the flight's path. A phase begins at the record the one before
// it ended at, so that the phases tile the flight in time.
struct Phase
{
    PhaseKind kind;
    std::size_t first;
    std::size_t last;
};

// Cuts a flight into its phases, by the rule docs/rules.md states: the climb
// to the launch peak, then glide, lift (a thermal) and the dethermaliser's
// descent, read from a local rate over a 20-second window; and the glide's
// still-air sink as a robust slope within each glide, never across a
// thermal. It holds the flight's airborne track records while it flies, so
// its memory grows with the longest flight, never with the log; the buffer
// is kept from one flight to the next.
class PhaseFinder
{
public:
    // The half-width of the window that reads a record's rate, seconds.
    static constexpr std::uint32_t rateSeconds = 10;
    // The climb ends at its highest record once the track falls this far
    // below it, tenths, where no launch window says where it ends.
    static constexpr int climbDropTenths = 20;
    // Lift lasts this long at least, seconds; shorter is noise in a glide.
    static constexpr std::uint32_t liftSeconds = 20;
    // A run of gliding records this long at least, seconds, counts for the
    // glide's sink, which is read from this much glide at least.
    static constexpr std::uint32_t glidePieceSeconds = 10;
    static constexpr std::uint32_t glideSeconds = 20;
    // The glide's sink is read from at most this many pairs, and its guess
    // from at most this many records, evenly taken.
    static constexpr std::size_t sampleSize = 4096;
    static constexpr std::size_t guessSize = 256;
    // The dethermaliser descends at least this many times the glide's sink.
    static constexpr double dtFactor = 1.5;
    // Flights up to this many records after the climb, and not sparser than
    // four seconds a record, read their rates from running sums kept for
    // every record: faster, at 40 bytes a record more.
    static constexpr std::size_t prefixRecords = 65536;

    // A flight's first airborne track record, on the continued clock, with
    // the midnights the clock had passed there.
    void start(const RulePoint &point, std::uint8_t day);
    // Each airborne track record after it.
    void add(const RulePoint &point, std::uint8_t day)
    {
        if (day != m_day) {
            m_day = day;
            m_dayChanges.emplace_back(m_path.size(), day);
        }
        m_path.push_back(point);
    }
    // The flight over: its phases found, and its numbers set on flight
    // (glide sink, glide and lift seconds, the dt's start and sink).
    // launchPeak is the continued time of the launch height's record, 0 for
    // none.
    void finish(Flight &flight, std::uint32_t launchPeak);

    // The last flight's phases, valid until the next start.
    [[nodiscard]] const std::vector<Phase> &phases() const { return m_phases; }
    // Its track records, on the continued clock, and the midnights the
    // clock had passed at each.
    [[nodiscard]] const std::vector<RulePoint> &path() const { return m_path; }
    [[nodiscard]] std::uint8_t dayOf(std::size_t record) const;

private:
    [[nodiscard]] std::size_t climbEnd(const Flight &flight, std::uint32_t launchPeak) const;
    void rates(std::size_t from);
    void slidingRates(std::size_t from);
    void prefixRates(std::size_t from);
    [[nodiscard]] double glideGuess(std::size_t from);
    [[nodiscard]] std::size_t dtStart(std::size_t from, double sink) const;
    // A run of records of one kind, first to last, whose phase ends at end.
    void endRun(PhaseKind kind, std::size_t first, std::size_t last, std::size_t end, std::size_t firstPhase);
    void glideSink(Flight &flight);

    std::vector<RulePoint> m_path;
    // Where the clock passed midnight within the flight: a record's place,
    // and the day from there on.
    std::uint8_t m_day = 0;
    std::vector<std::pair<std::size_t, std::uint8_t>> m_dayChanges;
    std::vector<WindowSums> m_prefix;  // the sums of the records before each
    std::vector<std::uint32_t> m_upTo; // records at or before each second
    std::vector<Slope> m_rates;        // each record's rate, from the climb's end
    // Where each run of records of one kind starts, and its kind.
    std::vector<std::size_t> m_runStart;
    std::vector<PhaseKind> m_runKind;
    // The runs of gliding records long enough to read the glide's sink
    // from, first to last.
    std::vector<std::pair<std::size_t, std::size_t>> m_glideRuns;
    std::vector<Phase> m_phases;
    // Reused from flight to flight: a log of many short flights allocates
    // nothing for each.
    std::vector<double> m_sinking;
    std::vector<double> m_slopes;
};

#endif
