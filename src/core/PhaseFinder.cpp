// SPDX-License-Identifier: GPL-3.0-or-later

#include "PhaseFinder.h"

#include "Flight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Sums over a window of records, their times counted from a base near its
// middle, in integers: exact whatever the log's length, where a running sum
// of doubles would drift over millions of records.
struct WindowSums
{
    std::int64_t n = 0;
    std::int64_t u = 0;  // times from the base
    std::int64_t uu = 0; // their squares
    std::int64_t y = 0;  // tenths
    std::int64_t uy = 0;

    void add(std::int64_t time, std::int64_t tenths, int sign)
    {
        n += sign;
        u += sign * time;
        uu += sign * time * time;
        y += sign * tenths;
        uy += sign * time * tenths;
    }
    // The base moved delta seconds later.
    void rebase(std::int64_t delta)
    {
        uu += -2 * delta * u + n * delta * delta;
        uy -= delta * y;
        u -= n * delta;
    }
    // The least-squares slope, tenths a second; NaN without two times.
    [[nodiscard]] double slope() const
    {
        if (n < 2)
            return std::numeric_limits<double>::quiet_NaN();
        // Times within a window of the base and tenths within the valid
        // range keep these exact in integers below a million records a
        // window; past that, as doubles.
        if (n < (std::int64_t(1) << 20)) {
            const std::int64_t across = n * uu - u * u;
            return across > 0 ? double(n * uy - u * y) / double(across) : std::numeric_limits<double>::quiet_NaN();
        }
        const double across = double(n) * double(uu) - double(u) * double(u);
        if (across <= 0)
            return std::numeric_limits<double>::quiet_NaN();
        return (double(n) * double(uy) - double(u) * double(y)) / across;
    }
};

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
    m_rate.resize(n);
    WindowSums sums;
    std::size_t lo = from;
    std::size_t hi = from; // one past the window
    std::int64_t base = m_path[from].seconds;
    for (std::size_t i = from; i < n; ++i) {
        const std::int64_t centre = m_path[i].seconds;
        sums.rebase(centre - base);
        base = centre;
        while (hi < n && std::int64_t(m_path[hi].seconds) <= centre + std::int64_t(rateSeconds)) {
            sums.add(std::int64_t(m_path[hi].seconds) - base, m_path[hi].tenths, 1);
            ++hi;
        }
        while (std::int64_t(m_path[lo].seconds) < centre - std::int64_t(rateSeconds)) {
            sums.add(std::int64_t(m_path[lo].seconds) - base, m_path[lo].tenths, -1);
            ++lo;
        }
        m_rate[i] = sums.slope();
    }
}

double PhaseFinder::glideGuess(std::size_t from)
{
    // A guess needs no more than a sample: the records at every step-th
    // place, at most guessSize of them.
    const std::size_t step = (m_path.size() - from + guessSize - 1) / guessSize;
    m_sinking.clear();
    for (std::size_t i = from; i < m_path.size(); i += step)
        if (m_rate[i] < 0)
            m_sinking.push_back(-m_rate[i]);
    return m_sinking.empty() ? 0 : medianOf(m_sinking);
}

std::size_t PhaseFinder::dtStart(std::size_t from, double sink) const
{
    const std::size_t n = m_path.size();
    const double steep = -dtFactor * sink;
    // The last run of records that descend steeply, to the end.
    std::size_t run = n;
    while (run > from + 1 && m_rate[run - 1] <= steep)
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

void PhaseFinder::glideSink(Flight &flight, std::size_t from)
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
    const auto eachRun = [this, from](auto &&onRun) {
        const std::size_t n = m_path.size();
        for (std::size_t first = from; first < n;) {
            if (m_kind[first] != PhaseKind::Glide) {
                ++first;
                continue;
            }
            std::size_t last = first;
            while (last + 1 < n && m_kind[last + 1] == PhaseKind::Glide)
                ++last;
            if (m_path[last].seconds - m_path[first].seconds >= glidePieceSeconds && last - first + 1 >= 3)
                onRun(first, last);
            first = last + 1;
        }
    };
    eachRun([&](std::size_t first, std::size_t last) {
        seconds += m_path[last].seconds - m_path[first].seconds;
        pairs += last - first + 1 - (last - first + 1) / 2;
    });
    const std::size_t step = std::max<std::size_t>(1, (pairs + sampleSize - 1) / sampleSize);
    std::size_t skip = 0; // pairs of the next run before the next one taken
    eachRun([&](std::size_t first, std::size_t last) {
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
    });
    flight.glideSeconds = seconds;
    flight.hasGlideSink = seconds >= glideSeconds && !m_slopes.empty();
    if (flight.hasGlideSink)
        flight.glideSinkMillis = -millisOf(medianOf(m_slopes));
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
    // Lift: rising, or sinking at less than half the glide's sink.
    const double slow = -sink / 2;
    m_kind.resize(n);
    PhaseKind previous = PhaseKind::Glide;
    for (std::size_t i = top; i < n; ++i) {
        if (i >= dt)
            m_kind[i] = PhaseKind::Dt;
        else if (std::isnan(m_rate[i]))
            m_kind[i] = previous; // too few records about it to read a rate
        else
            m_kind[i] = m_rate[i] > slow ? PhaseKind::Lift : PhaseKind::Glide;
        previous = m_kind[i];
    }
    // Runs of one kind, each to the record where the next begins; lift
    // too short to be air is glide.
    const std::size_t firstPhase = m_phases.size();
    for (std::size_t i = top; i + 1 < n;) {
        std::size_t j = i + 1;
        while (j + 1 < n && m_kind[j] == m_kind[i])
            ++j;
        PhaseKind kind = m_kind[i];
        if (kind == PhaseKind::Lift && m_path[j].seconds - m_path[i].seconds < liftSeconds)
            kind = PhaseKind::Glide;
        if (m_phases.size() > firstPhase && m_phases.back().kind == kind)
            m_phases.back().last = j;
        else
            m_phases.push_back({kind, i, j});
        i = j;
    }

    glideSink(flight, top);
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
