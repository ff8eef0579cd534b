// SPDX-License-Identifier: GPL-3.0-or-later

#include "PhaseFinder.h"

#include "Flight.h"
#include "Median.h"
#include "WindowSums.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace {

// A rate in tenths a second as m/s × 1000, rounded half away from zero.
int millisOf(double tenthsPerSecond)
{
    return int(std::lround(tenthsPerSecond * 100));
}

} // namespace

const char *phaseKindName(PhaseKind kind)
{
    switch (kind) {
    case PhaseKind::Climb:
        return "climb";
    case PhaseKind::Glide:
        return "glide";
    case PhaseKind::Lift:
        return "lift";
    case PhaseKind::Sink:
        return "sink";
    case PhaseKind::Dt:
        return "dt";
    }
    return "";
}

void PhaseFinder::start(const RulePoint &point, std::uint8_t day)
{
    m_path.clear();
    m_records = 1;
    m_step = 1;
    m_lastBetween = false;
    m_linesOf = 0;
    m_phases.clear();
    m_dayChanges.clear();
    m_day = day;
    m_dayChanges.emplace_back(0, day);
    m_path.push_back(point);
}

void PhaseFinder::addSpaced(const RulePoint &point, std::size_t place)
{
    // The last record stands in for the flight's end until the next: it
    // replaces one kept only for being last.
    const bool between = place % m_step != 0;
    if (m_lastBetween)
        m_path.back() = point;
    else
        m_path.push_back(point);
    m_lastBetween = between;
    if (m_path.size() <= pathRecords)
        return;
    // One too many: every other step kept, from the first. The records on
    // steps are all pathRecords + 1, the last at an even place, which
    // stays; or all but the last, which lies between the new steps too.
    const std::size_t stepped = m_path.size() - (m_lastBetween ? 1 : 0);
    const RulePoint last = m_path.back();
    for (std::size_t i = 2; i < stepped; i += 2)
        m_path[i / 2] = m_path[i];
    m_path.resize((stepped + 1) / 2);
    m_step *= 2;
    if (m_lastBetween)
        m_path.push_back(last);
}

std::uint8_t PhaseFinder::dayOf(std::size_t record) const
{
    // The record's place among the flight's records.
    const std::size_t place = m_lastBetween && record + 1 == m_path.size() ? m_records - 1 : record * m_step;
    std::uint8_t day = m_dayChanges.front().second;
    for (const auto &[from, after] : m_dayChanges)
        if (from <= place)
            day = after;
    return day;
}

std::size_t PhaseFinder::climbEnd(const Flight &flight, std::uint32_t launchPeak) const
{
    // A flight whose start was not seen shows no launch.
    if (!flight.startSeen)
        return 0;
    if (launchPeak != 0) {
        for (std::size_t i = 0; i < m_path.size(); ++i)
            if (m_path[i].seconds >= launchPeak)
                return i;
    }
    std::size_t top = 0;
    for (std::size_t i = 1; i < m_path.size(); ++i) {
        if (m_path[i].tenths > m_path[top].tenths)
            top = i;
        else if (m_path[i].tenths <= m_path[top].tenths - climbDropTenths)
            return top;
    }
    // It never came down from its top: all climb.
    return m_path.size() - 1;
}

void PhaseFinder::rates(std::size_t from)
{
    const std::size_t n = m_path.size();
    // Only the records from the climb's end on are read.
    m_rates.resize(n);
    const std::size_t records = n - from;
    const std::uint32_t span = m_path[n - 1].seconds - m_path[from].seconds;
    if (records <= prefixRecords && span <= 4 * records + 64)
        prefixRates(from);
    else
        slidingRates(from);
}

void PhaseFinder::slidingRates(std::size_t from)
{
    const std::size_t n = m_path.size();
    WindowSums sums;
    std::size_t lo = from;
    std::size_t hi = from; // one past the window
    for (std::size_t i = from; i < n; ++i) {
        const std::uint32_t centre = m_path[i].seconds;
        while (hi < n && m_path[hi].seconds <= centre + rateSeconds)
            sums.add(m_path[hi++]);
        while (m_path[lo].seconds + rateSeconds < centre)
            sums.remove(m_path[lo++]);
        m_rates[i] = sums.slope(centre);
    }
}

void PhaseFinder::prefixRates(std::size_t from)
{
    // The sums of every window as the difference of two running sums, and
    // where each window starts and ends looked up by the second: the same
    // sums as sliding a window along, without the branches that a log's
    // uneven gaps make the processor guess wrong at every record.
    const std::size_t n = m_path.size();
    // Seconds counted from just before the first window's reach: before
    // the clock's zero it wraps, and every difference below wraps back.
    const std::uint32_t base = m_path[from].seconds - rateSeconds - 1;
    const std::size_t seconds = m_path[n - 1].seconds - base + rateSeconds + 1;
    m_upTo.assign(seconds, 0);
    for (std::size_t i = from; i < n; ++i)
        ++m_upTo[m_path[i].seconds - base];
    // Records at or before each second.
    for (std::size_t s = 1; s < seconds; ++s)
        m_upTo[s] += m_upTo[s - 1];
    // The running sums of the whole path, which the turns read as well;
    // records before the climb's end take no part in a window, as no
    // window reaches before it.
    sumLines();
    const LineSums *const lines = m_lines.data() + from;
    for (std::size_t i = from; i < n; ++i) {
        const std::uint32_t centre = m_path[i].seconds;
        const std::uint32_t hi = m_upTo[centre + rateSeconds - base];
        const std::uint32_t lo = m_upTo[centre - rateSeconds - 1 - base];
        const LineSums &a = lines[lo];
        const LineSums &b = lines[hi];
        const WindowSums sums {hi - lo, b.t - a.t, b.tt - a.tt, b.y - a.y, b.ty - a.ty};
        m_rates[i] = sums.slope(centre);
    }
}

void PhaseFinder::sumLines()
{
    // Once a flight: grown, never shrunk, so that a short flight after a
    // long one rewrites only its own records.
    const std::size_t n = m_path.size();
    if (m_linesOf == n)
        return;
    if (m_lines.size() < n + 1)
        m_lines.resize(n + 1);
    LineSums running;
    m_lines[0] = running;
    for (std::size_t i = 0; i < n; ++i) {
        running = running.plus(m_path[i]);
        m_lines[i + 1] = running;
    }
    m_linesOf = n;
}

double PhaseFinder::glideGuess(std::size_t from, std::size_t descent)
{
    // Only the records whose rate's window ends before the steep descent
    // begins: the dethermaliser's rates, however long it lasts, are never
    // the glide's. A guess needs no more than a sample: the records at
    // every step-th place, at most guessSize of them.
    std::size_t end = m_path.size();
    if (descent < end) {
        end = from;
        while (end < descent && m_path[end].seconds + rateSeconds < m_path[descent].seconds)
            ++end;
    }
    if (end <= from)
        return 0;
    const std::size_t step = (end - from + guessSize - 1) / guessSize;
    // Each rate written, the count moved on only for a sinking one: a noisy
    // flight's signs are a guess the processor loses half the time.
    m_sinking.resize(guessSize + 1);
    std::size_t count = 0;
    for (std::size_t i = from; i < end; i += step) {
        const double rate = m_rates[i].rate();
        m_sinking[count] = -rate;
        count += rate < 0 ? 1 : 0;
    }
    m_sinking.resize(count);
    return m_sinking.empty() ? 0 : medianOf(m_sinking);
}

double PhaseFinder::lineError(std::size_t first, std::size_t last) const
{
    // The squared distance of the records first to last from their
    // least-squares line, from the running sums of the path: the sums with
    // the times counted from the first record's are exact integers, as
    // adding them up record by record in doubles gave, and so is the error.
    if (last <= first)
        return 0;
    const LineSums &a = m_lines[first];
    const LineSums &b = m_lines[last + 1];
    const std::uint64_t count = last - first + 1;
    const std::uint64_t base = m_path[first].seconds;
    const std::uint64_t sumT = b.t - a.t;
    const std::uint64_t sumY = b.y - a.y;
    const auto n = double(count);
    const auto t = double(std::int64_t(sumT - count * base));
    const auto tt = double(std::int64_t(b.tt - a.tt - 2 * base * sumT + count * base * base));
    const auto y = double(std::int64_t(sumY));
    const auto yy = double(std::int64_t(b.yy - a.yy));
    const auto ty = double(std::int64_t(b.ty - a.ty - base * sumY));
    const double sxx = tt - t * t / n;
    const double syy = yy - y * y / n;
    const double sxy = ty - t * y / n;
    return sxx > 0 ? std::max(0.0, syy - sxy * sxy / sxx) : syy;
}

std::size_t PhaseFinder::turn(std::size_t around, std::size_t lo, std::size_t hi)
{
    // Where the track turns: the record that splits the records about it
    // into the two straightest lines, within a window's half-width of where
    // the smoothed rate crossed, and between lo and hi. The line before may
    // reach into the climb: a dt straight from the top turns there.
    const std::size_t n = m_path.size();
    sumLines();
    const std::uint32_t at = m_path[around].seconds;
    const std::size_t most = 200; // records each way: a bound for logs that stamp many a second
    std::size_t best = n;
    double bestError = std::numeric_limits<double>::infinity();
    std::size_t k = around;
    while (k > lo && m_path[k - 1].seconds + rateSeconds >= at && around - k < most)
        --k;
    // The lines' ends only move on as k does, the clock never running back
    // within a flight: each found from the last, the first from as far back
    // as the bound lets it reach.
    std::size_t before = 0;
    std::size_t after = k;
    for (; k <= hi && m_path[k].seconds <= at + rateSeconds && k < around + most; ++k) {
        const std::uint32_t seconds = m_path[k].seconds;
        before = std::max(before, k - std::min(k, most));
        while (m_path[before].seconds + 2 * rateSeconds < seconds)
            ++before;
        after = std::max(after, k);
        while (after + 1 < n && m_path[after + 1].seconds <= seconds + 2 * rateSeconds && after - k < most)
            ++after;
        const double error = lineError(before, k) + lineError(k, after);
        if (error < bestError) {
            bestError = error;
            best = k;
        }
    }
    return best;
}

double PhaseFinder::meanRate(std::size_t first) const
{
    const RulePoint &a = m_path[first];
    const RulePoint &b = m_path.back();
    return double(b.tenths - a.tenths) / double(b.seconds - a.seconds);
}

std::size_t PhaseFinder::steepDescent(std::size_t from)
{
    const std::size_t n = m_path.size();
    const double steep = -double(dtTenthsPerSecond);
    // The last run of records that descend steeply, to the end: by their
    // rate, or by their rate ahead, the slope of them and the records up to
    // a window's half-width after them, which a descent too short to fill a
    // window shows; the flight's last second has none, and counts.
    WindowSums ahead;
    std::size_t hi = n; // one past the records ahead
    std::size_t run = n;
    while (run > from) {
        const RulePoint &point = m_path[run - 1];
        ahead.add(point);
        while (m_path[hi - 1].seconds > point.seconds + rateSeconds)
            ahead.remove(m_path[--hi]);
        const Slope slope = ahead.slope(point.seconds);
        if (!(m_rates[run - 1].rate() <= steep || !slope.known() || !slope.above(steep)))
            break;
        --run;
    }
    if (run == n || n < from + 3)
        return n;
    // Among the records with at least two after them; from the climb's end
    // on, where a dt straight from the top begins.
    const std::size_t best = turn(run, from, n - 3);
    // It stays steep: its mean descent, start to end.
    return best < n && m_path[n - 1].seconds > m_path[best].seconds && meanRate(best) <= steep ? best : n;
}

void PhaseFinder::moveEdges(std::size_t firstPhase)
{
    // The rate's window smears an edge of rising or sinking air over its
    // width: each moves to where the track turns, between the edges on
    // either side. The climb's end and the dt's start stay where they are.
    for (std::size_t i = firstPhase + 1; i < m_phases.size(); ++i) {
        Phase &before = m_phases[i - 1];
        Phase &after = m_phases[i];
        if (after.kind == PhaseKind::Dt || before.kind == PhaseKind::Climb)
            continue;
        if (after.last < before.first + 2)
            continue;
        const std::size_t k = turn(after.first, before.first + 1, after.last - 1);
        if (k < m_path.size()) {
            before.last = k;
            after.first = k;
        }
    }
}

void PhaseFinder::glideSink(Flight &flight)
{
    // Within each run of records that glide, each record paired with the one
    // half the run's records on: pairs that span lift, even lift too short
    // to be a phase of its own, would read its climb as glide, and pairs
    // this far apart read the 0.1 m steps and the noise small. Of all the
    // pairs in turn, every step-th, at most sampleSize: a long flight's
    // median costs no more than a short one's.
    m_slopes.clear();
    std::uint32_t seconds = 0;
    std::size_t pairs = 0;
    for (const auto &[first, last] : m_glideRuns) {
        seconds += m_path[last].seconds - m_path[first].seconds;
        pairs += last - first + 1 - (last - first + 1) / 2;
    }
    const std::size_t step = std::max<std::size_t>(1, (pairs + sampleSize - 1) / sampleSize);
    std::size_t skip = 0; // pairs of the next run before the next one taken
    for (const auto &[first, last] : m_glideRuns) {
        const std::size_t half = (last - first + 1) / 2;
        const std::size_t lastPair = last - half;
        std::size_t i = first + skip;
        for (; i <= lastPair; i += step) {
            const RulePoint &a = m_path[i];
            const RulePoint &b = m_path[i + half];
            if (b.seconds > a.seconds)
                m_slopes.push_back(double(b.tenths - a.tenths) / double(b.seconds - a.seconds));
        }
        skip = i - (lastPair + 1);
    }
    flight.glideSeconds = seconds;
    flight.hasGlideSink = seconds >= glideSeconds && !m_slopes.empty();
    if (flight.hasGlideSink)
        flight.glideSinkMillis = -millisOf(medianOf(m_slopes));
}

void PhaseFinder::endRun(
    PhaseKind kind, std::size_t first, std::size_t last, std::size_t end, std::size_t firstPhase, bool besideClimbOrDt)
{
    // A last record of its own kind ends the phase before it.
    if (first + 1 >= m_path.size() && m_phases.size() > firstPhase)
        return;
    // Lift or sinking air too short to be air is glide; the glide's sink
    // is not read across it, unless it is the smear of the climb's end or
    // of the dt's start on the rates beside them.
    if ((kind == PhaseKind::Lift || kind == PhaseKind::Sink)
        && m_path[end].seconds - m_path[first].seconds < liftSeconds) {
        kind = PhaseKind::Glide;
        if (!besideClimbOrDt)
            m_bumps.emplace_back(first, last);
    }
    if (m_phases.size() > firstPhase && m_phases.back().kind == kind)
        m_phases.back().last = end;
    else
        m_phases.push_back({kind, first, end});
}

void PhaseFinder::glidePieces(std::size_t firstPhase)
{
    // The glide phases, as their edges moved, less the bumps within them:
    // the pieces of at least 10 s and 3 records.
    m_glideRuns.clear();
    auto bump = m_bumps.begin();
    const auto piece = [this](std::size_t a, std::size_t b) {
        if (b >= a + 2 && m_path[b].seconds - m_path[a].seconds >= glidePieceSeconds)
            m_glideRuns.emplace_back(a, b);
    };
    for (std::size_t i = firstPhase; i < m_phases.size(); ++i) {
        const Phase &phase = m_phases[i];
        if (phase.kind != PhaseKind::Glide)
            continue;
        std::size_t from = phase.first;
        for (; bump != m_bumps.end() && bump->first <= phase.last; ++bump) {
            if (bump->second < from)
                continue;
            if (bump->first > from)
                piece(from, bump->first - 1);
            from = bump->second + 1;
        }
        // A bump may reach past this phase's end into the next.
        if (bump != m_bumps.begin() && std::prev(bump)->second > phase.last)
            --bump;
        if (from <= phase.last)
            piece(from, phase.last);
    }
}

void PhaseFinder::finish(Flight &flight, std::uint32_t launchPeak)
{
    const std::size_t n = m_path.size();
    m_phases.clear();
    flight.phasesFound = true;
    flight.hasGlideSink = false;
    flight.glideSinkMillis = 0;
    flight.glideSeconds = 0;
    flight.liftSeconds = 0;
    flight.sinkSeconds = 0;
    flight.hasDt = false;
    const std::size_t top = climbEnd(flight, launchPeak);
    if (top > 0 || n == 1)
        m_phases.push_back({PhaseKind::Climb, 0, top});
    if (top + 1 >= n)
        return;

    rates(top);
    // The dethermaliser first, from the track's shape: the steep descent
    // that ends the flight; then the glide's sink at a guess from what is
    // before it; then whether the descent is that much steeper.
    const std::size_t descent = flight.landed ? steepDescent(top) : n;
    const double sink = glideGuess(top, descent);
    const std::size_t dt = descent < n && meanRate(descent) <= -dtFactor * sink ? descent : n;
    // Lift rises more than half the glide's sink above it, sinking air
    // falls more than half below it. Each run of one kind is a phase to the
    // record where the next begins, read in the same pass that tells the
    // kinds.
    const double slow = -sink * (1 - airShare);
    const double fast = -sink * (1 + airShare);
    const auto kindAt = [&](std::size_t i, PhaseKind previous) {
        if (i >= dt)
            return PhaseKind::Dt;
        if (!m_rates[i].known())
            return previous; // too few records about it to read a rate
        // Told by arithmetic, not a branch the processor would guess wrong
        // at every other record of a noisy flight.
        static_assert(int(PhaseKind::Lift) == int(PhaseKind::Glide) + 1);
        static_assert(int(PhaseKind::Sink) == int(PhaseKind::Glide) + 2);
        return PhaseKind(int(PhaseKind::Glide) + int(m_rates[i].above(slow)) + 2 * int(m_rates[i].below(fast)));
    };
    // Where each run of one kind starts, written for every record and kept
    // only where the kind changes: a noisy flight changes too often for
    // the processor to guess.
    m_runStart.resize(n - top);
    m_runKind.resize(n - top);
    PhaseKind kind = kindAt(top, PhaseKind::Glide);
    m_runStart[0] = top;
    m_runKind[0] = kind;
    std::size_t runs = 1;
    for (std::size_t i = top + 1; i < n; ++i) {
        const PhaseKind next = kindAt(i, kind);
        m_runStart[runs] = i;
        m_runKind[runs] = next;
        runs += next != kind ? 1 : 0;
        kind = next;
    }
    const std::size_t firstPhase = m_phases.size();
    m_bumps.clear();
    for (std::size_t r = 0; r < runs; ++r) {
        const bool last = r + 1 == runs;
        const bool beside = (r == 0 && firstPhase > 0) || (!last && m_runKind[r + 1] == PhaseKind::Dt);
        endRun(m_runKind[r], m_runStart[r], last ? n - 1 : m_runStart[r + 1] - 1, last ? n - 1 : m_runStart[r + 1],
            firstPhase, beside);
    }

    moveEdges(firstPhase);
    glidePieces(firstPhase);

    glideSink(flight);
    for (const Phase &phase : m_phases) {
        const std::uint32_t span = m_path[phase.last].seconds - m_path[phase.first].seconds;
        if (phase.kind == PhaseKind::Lift)
            flight.liftSeconds += span;
        if (phase.kind == PhaseKind::Sink)
            flight.sinkSeconds += span;
        if (phase.kind == PhaseKind::Dt) {
            const RulePoint &a = m_path[phase.first];
            const RulePoint &b = m_path[phase.last];
            flight.hasDt = true;
            flight.dtDay = dayOf(phase.first);
            flight.dtSeconds = a.seconds - flight.dtDay * daySeconds;
            flight.dtTenths = a.tenths;
            flight.dtSinkMillis = -millisOf(double(b.tenths - a.tenths) / double(b.seconds - a.seconds));
        }
    }
}
