// SPDX-License-Identifier: GPL-3.0-or-later

#include "PhaseFinder.h"

#include "Flight.h"
#include "WindowSums.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The squared distance of points from their least-squares line.
double lineError(const std::vector<RulePoint> &path, std::size_t first, std::size_t last)
{
    if (last <= first)
        return 0;
    const double base = path[first].seconds;
    double n = 0, t = 0, tt = 0, y = 0, yy = 0, ty = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const double u = path[i].seconds - base;
        const double v = path[i].tenths;
        n += 1;
        t += u;
        tt += u * u;
        y += v;
        yy += v * v;
        ty += u * v;
    }
    const double sxx = tt - t * t / n;
    const double syy = yy - y * y / n;
    const double sxy = ty - t * y / n;
    return sxx > 0 ? std::max(0.0, syy - sxy * sxy / sxx) : syy;
}

double medianOf(std::vector<double> &values)
{
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 != 0)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(middle));
    return (lower + upper) / 2;
}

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
    case PhaseKind::Dt:
        return "dt";
    }
    return "";
}

void PhaseFinder::start(const RulePoint &point, std::uint8_t day)
{
    m_path.clear();
    m_phases.clear();
    m_dayChanges.clear();
    m_day = day;
    m_dayChanges.emplace_back(0, day);
    m_path.push_back(point);
}

std::uint8_t PhaseFinder::dayOf(std::size_t record) const
{
    std::uint8_t day = m_dayChanges.front().second;
    for (const auto &[from, after] : m_dayChanges)
        if (from <= record)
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
    // Grown, never shrunk: a short flight after a long one rewrites only
    // its own records.
    if (m_prefix.size() < n - from + 1)
        m_prefix.resize(n - from + 1);
    WindowSums running;
    m_prefix[0] = running;
    for (std::size_t i = from; i < n; ++i) {
        running.add(m_path[i]);
        m_prefix[i - from + 1] = running;
    }
    for (std::size_t i = from; i < n; ++i) {
        const std::uint32_t centre = m_path[i].seconds;
        const WindowSums &hi = m_prefix[m_upTo[centre + rateSeconds - base]];
        const WindowSums &lo = m_prefix[m_upTo[centre - rateSeconds - 1 - base]];
        m_rates[i] = (hi - lo).slope(centre);
    }
}

double PhaseFinder::glideGuess(std::size_t from)
{
    // A guess needs no more than a sample: the records at every step-th
    // place, at most guessSize of them.
    const std::size_t step = (m_path.size() - from + guessSize - 1) / guessSize;
    // Each rate written, the count moved on only for a sinking one: a noisy
    // flight's signs are a guess the processor loses half the time.
    m_sinking.resize(guessSize + 1);
    std::size_t count = 0;
    for (std::size_t i = from; i < m_path.size(); i += step) {
        const double rate = m_rates[i].rate();
        m_sinking[count] = -rate;
        count += rate < 0 ? 1 : 0;
    }
    m_sinking.resize(count);
    return m_sinking.empty() ? 0 : medianOf(m_sinking);
}

std::size_t PhaseFinder::dtStart(std::size_t from, double sink) const
{
    const std::size_t n = m_path.size();
    const double steep = -dtFactor * sink;
    // The last run of records that descend steeply, to the end.
    std::size_t run = n;
    while (run > from + 1 && m_rates[run - 1].rate() <= steep)
        --run;
    if (run == n)
        return n;
    // Where the descent turns: the record that splits the records about it
    // into the two straightest lines, within a window's half-width of where
    // the smoothed rate crossed.
    const std::uint32_t at = m_path[run].seconds;
    const std::size_t most = 200; // records each way: a bound for logs that stamp many a second
    std::size_t best = n;
    double bestError = std::numeric_limits<double>::infinity();
    std::size_t k = run;
    while (k > from + 1 && m_path[k - 1].seconds + rateSeconds >= at && run - k < most)
        --k;
    for (; k + 2 < n && m_path[k].seconds <= at + rateSeconds && k < run + most; ++k) {
        std::size_t before = k;
        while (before > from && m_path[before - 1].seconds + 2 * rateSeconds >= m_path[k].seconds && k - before < most)
            --before;
        std::size_t after = k;
        while (after + 1 < n && m_path[after + 1].seconds <= m_path[k].seconds + 2 * rateSeconds && after - k < most)
            ++after;
        const double error = lineError(m_path, before, k) + lineError(m_path, k, after);
        if (error < bestError) {
            bestError = error;
            best = k;
        }
    }
    if (best + 2 >= n)
        return n;
    // It stays steep: its mean descent, start to end.
    const double mean
        = double(m_path[n - 1].tenths - m_path[best].tenths) / double(m_path[n - 1].seconds - m_path[best].seconds);
    return m_path[n - 1].seconds > m_path[best].seconds && mean <= steep ? best : n;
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

void PhaseFinder::endRun(PhaseKind kind, std::size_t first, std::size_t last, std::size_t end, std::size_t firstPhase)
{
    if (kind == PhaseKind::Glide && m_path[last].seconds - m_path[first].seconds >= glidePieceSeconds
        && last - first + 1 >= 3)
        m_glideRuns.emplace_back(first, last);
    // A last record of its own kind ends the phase before it.
    if (first + 1 >= m_path.size() && m_phases.size() > firstPhase)
        return;
    // Lift too short to be air is glide.
    if (kind == PhaseKind::Lift && m_path[end].seconds - m_path[first].seconds < liftSeconds)
        kind = PhaseKind::Glide;
    if (m_phases.size() > firstPhase && m_phases.back().kind == kind)
        m_phases.back().last = end;
    else
        m_phases.push_back({kind, first, end});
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
    flight.hasDt = false;
    const std::size_t top = climbEnd(flight, launchPeak);
    if (top > 0 || n == 1)
        m_phases.push_back({PhaseKind::Climb, 0, top});
    if (top + 1 >= n)
        return;

    rates(top);
    const double sink = glideGuess(top);
    const std::size_t dt = flight.landed && sink > 0 ? dtStart(top, sink) : n;
    // Lift: rising, or sinking at less than half the glide's sink. Each
    // run of one kind is a phase to the record where the next begins, read
    // in the same pass that tells the kinds.
    const double slow = -sink / 2;
    const auto kindAt = [&](std::size_t i, PhaseKind previous) {
        if (i >= dt)
            return PhaseKind::Dt;
        if (!m_rates[i].known())
            return previous; // too few records about it to read a rate
        // Told by arithmetic, not a branch the processor would guess wrong
        // at every other record of a noisy flight.
        static_assert(int(PhaseKind::Lift) == int(PhaseKind::Glide) + 1);
        return PhaseKind(int(PhaseKind::Glide) + int(m_rates[i].above(slow)));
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
    m_glideRuns.clear();
    for (std::size_t r = 0; r + 1 < runs; ++r)
        endRun(m_runKind[r], m_runStart[r], m_runStart[r + 1] - 1, m_runStart[r + 1], firstPhase);
    endRun(m_runKind[runs - 1], m_runStart[runs - 1], n - 1, n - 1, firstPhase);

    glideSink(flight);
    for (const Phase &phase : m_phases) {
        const std::uint32_t span = m_path[phase.last].seconds - m_path[phase.first].seconds;
        if (phase.kind == PhaseKind::Lift)
            flight.liftSeconds += span;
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
