// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PHASEMODEL_H
#define PHASEMODEL_H

// The phases rule read plainly, apart from PhaseFinder: every rate a fresh
// least-squares fit over its window, every median a full sort, the turn
// into the dethermaliser a fresh pair of fits for every record it may be. The finder must agree
// with it on every flight.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

struct PhasePoint
{
    long seconds; // on the continued clock
    int tenths;
};

struct ModelPhase
{
    std::string kind;
    std::size_t first, last;
};

struct ModelPhases
{
    std::vector<ModelPhase> phases;
    bool hasGlideSink = false;
    int glideSink = 0; // m/s × 1000, downward
    long glideSeconds = 0;
    long liftSeconds = 0;
    long sinkSeconds = 0;
    bool hasDt = false;
    std::size_t dt = 0;
    int dtSink = 0;

    [[nodiscard]] std::string describe() const
    {
        std::string text;
        for (const ModelPhase &p : phases)
            text += p.kind + " " + std::to_string(p.first) + ".." + std::to_string(p.last) + "; ";
        text += "glide " + (hasGlideSink ? std::to_string(glideSink) : std::string("-")) + " over "
            + std::to_string(glideSeconds) + " s, lift " + std::to_string(liftSeconds) + " s, sink "
            + std::to_string(sinkSeconds) + " s";
        if (hasDt)
            text += ", dt at " + std::to_string(dt) + " sinking " + std::to_string(dtSink);
        return text;
    }
};

namespace phasemodel {

struct Fit
{
    double slope;
    double error;
    bool ok;
};

inline Fit fit(const std::vector<PhasePoint> &p, std::size_t first, std::size_t last)
{
    double n = 0, t = 0, y = 0;
    for (std::size_t i = first; i <= last; ++i) {
        n += 1;
        t += double(p[i].seconds);
        y += p[i].tenths;
    }
    const double tm = t / n, ym = y / n;
    double sxx = 0, sxy = 0, syy = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const double u = double(p[i].seconds) - tm, v = p[i].tenths - ym;
        sxx += u * u;
        sxy += u * v;
        syy += v * v;
    }
    if (sxx <= 0)
        return {0, syy, false};
    return {sxy / sxx, std::max(0.0, syy - sxy * sxy / sxx), true};
}

// A least-squares slope as its two terms, from sums in integers with the
// times counted from the first record's: exact, so that a rate on a bound
// (a noiseless track's often is) falls on the same side as the finder's.
struct Terms
{
    double rise = 0, across = 0;
    [[nodiscard]] bool known() const { return across > 0; }
    [[nodiscard]] double rate() const { return known() ? rise / across : NAN; }
    [[nodiscard]] bool above(double bound) const { return rise > bound * across; }
    [[nodiscard]] bool below(double bound) const { return rise < bound * across; }
};

inline Terms terms(const std::vector<PhasePoint> &p, std::size_t first, std::size_t last)
{
    long long n = 0, t = 0, tt = 0, y = 0, ty = 0;
    for (std::size_t i = first; i <= last; ++i) {
        const long long u = p[i].seconds - p[first].seconds;
        ++n;
        t += u;
        tt += u * u;
        y += p[i].tenths;
        ty += u * p[i].tenths;
    }
    const long long across = n * tt - t * t;
    if (n < 2 || across <= 0)
        return {};
    return {double(n * ty - t * y), double(across)};
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

} // namespace phasemodel

// A flight's airborne track records in order, all of them; launchPeak the launch
// height's record's time, 0 for none.
// Above 65,536 records, every k-th from the first and the last, k the
// fewest power of two that keeps it at or under 65,536 records; the phases'
// records are places in what is kept.
inline std::vector<PhasePoint> modelPath(const std::vector<PhasePoint> &track)
{
    const std::size_t n = track.size();
    std::size_t k = 1;
    while (n > 0 && (n - 1 + k - 1) / k + 1 > 65536)
        k *= 2;
    std::vector<PhasePoint> kept;
    for (std::size_t i = 0; i < n; ++i)
        if (i % k == 0 || i + 1 == n)
            kept.push_back(track[i]);
    return kept;
}

inline ModelPhases modelPhases(const std::vector<PhasePoint> &track, bool startSeen, bool landed, long launchPeak)
{
    using namespace phasemodel;
    ModelPhases result;
    const std::vector<PhasePoint> p = modelPath(track);
    const std::size_t n = p.size();
    // The climb: to the launch peak, or to the highest record before the
    // track first falls 2.0 m below the highest so far.
    std::size_t top = n - 1;
    if (!startSeen) {
        top = 0;
    } else if (launchPeak != 0) {
        for (std::size_t i = 0; i < n; ++i)
            if (p[i].seconds >= launchPeak) {
                top = i;
                break;
            }
    } else {
        for (std::size_t i = 1; i < n; ++i) {
            std::size_t best = 0;
            for (std::size_t j = 1; j < i; ++j)
                if (p[j].tenths > p[best].tenths)
                    best = j;
            if (p[i].tenths <= p[best].tenths - 20) {
                top = best;
                break;
            }
        }
    }
    if (top > 0 || n == 1)
        result.phases.push_back({"climb", 0, top});
    if (top + 1 >= n)
        return result;

    // Each record's rate: the least-squares slope over the records from the
    // climb's end within 10 s either way.
    std::vector<Terms> slope(n);
    std::vector<double> rate(n, NAN);
    for (std::size_t i = top; i < n; ++i) {
        std::size_t a = i, b = i;
        while (a > top && p[a - 1].seconds >= p[i].seconds - 10)
            --a;
        while (b + 1 < n && p[b + 1].seconds <= p[i].seconds + 10)
            ++b;
        slope[i] = terms(p, a, b);
        rate[i] = slope[i].rate();
    }
    // The steep descent that ends a flight that landed: the last run of
    // records, to the end, whose rate, or rate ahead (the slope of the
    // record and those up to 10 s after it), falls at least 1.5 m/s; a
    // record with no rate ahead counts; it may begin at the climb's end.
    // Its start moved to the record that splits the 20 s either side (the
    // climb's records too) into the straightest two lines, within 10 s,
    // among the records with at least two after them; kept when it
    // descends at least 1.5 m/s from there to the end.
    const auto turn = [&](std::size_t around, std::size_t lo, std::size_t hi) {
        double bestError = INFINITY;
        std::size_t best = n;
        // At most 200 records each way, as the finder bounds it for logs
        // that stamp many records a second.
        for (std::size_t k = lo; k <= hi && k < n; ++k) {
            if (std::labs(p[k].seconds - p[around].seconds) > 10 || k + 200 < around || k >= around + 200)
                continue;
            std::size_t a = k, b = k;
            while (a > 0 && p[a - 1].seconds >= p[k].seconds - 20 && k - a < 200)
                --a;
            while (b + 1 < n && p[b + 1].seconds <= p[k].seconds + 20 && b - k < 200)
                ++b;
            const double error = fit(p, a, k).error + fit(p, k, b).error;
            if (error < bestError) {
                bestError = error;
                best = k;
            }
        }
        return best;
    };
    const auto meanTo = [&](std::size_t k) {
        return double(p[n - 1].tenths - p[k].tenths) / double(p[n - 1].seconds - p[k].seconds);
    };
    std::size_t descent = n;
    if (landed) {
        std::size_t run = n;
        while (run > top) {
            std::size_t b = run - 1;
            while (b + 1 < n && p[b + 1].seconds <= p[run - 1].seconds + 10)
                ++b;
            const Terms ahead = terms(p, run - 1, b);
            if (!(rate[run - 1] <= -15 || !ahead.known() || !ahead.above(-15)))
                break;
            --run;
        }
        if (run < n && n >= top + 3) {
            const std::size_t best = turn(run, top, n - 3);
            if (best < n && p[n - 1].seconds > p[best].seconds && meanTo(best) <= -15)
                descent = best;
        }
    }
    // The glide's sink at a guess: the median of the falling rates among
    // the records whose window ends before the descent begins, at every
    // k-th place from the climb's end, at most 256 of them.
    std::size_t end = n;
    if (descent < n) {
        end = top;
        while (end < descent && p[end].seconds + 10 < p[descent].seconds)
            ++end;
    }
    double sink = 0;
    if (end > top) {
        std::vector<double> sinking;
        const std::size_t k = (end - top + 255) / 256;
        for (std::size_t i = top; i < end; i += k)
            if (rate[i] < 0)
                sinking.push_back(-rate[i]);
        sink = sinking.empty() ? 0 : median(sinking);
    }
    // It is the dethermaliser when it descends 2.5 times that at least.
    const std::size_t dt = descent < n && meanTo(descent) <= -2.5 * sink ? descent : n;

    std::vector<std::string> kind(n, "glide");
    std::string previous = "glide";
    for (std::size_t i = top; i < n; ++i) {
        kind[i] = i >= dt                 ? "dt"
            : std::isnan(rate[i])         ? previous
            : slope[i].above(-sink * 0.5) ? "lift"
            : slope[i].below(-sink * 1.5) ? "sink"
                                          : "glide";
        previous = kind[i];
    }
    // Lift or sinking air shorter than 20 s is glide, and a bump the
    // glide's sink is not read across, unless it follows the climb or
    // precedes the dt.
    std::vector<bool> bump(n, false);
    const std::size_t firstPhase = result.phases.size();
    for (std::size_t i = top; i + 1 < n;) {
        std::size_t j = i + 1;
        while (j + 1 < n && kind[j] == kind[i])
            ++j;
        std::string k = kind[i];
        if ((k == "lift" || k == "sink") && p[j].seconds - p[i].seconds < 20) {
            k = "glide";
            const bool beside = (i == top && firstPhase > 0) || kind[j] == "dt";
            // The last record alone of its kind belongs to the run before.
            const std::size_t end = j + 1 == n && kind[j] == kind[i] ? j : j - 1;
            for (std::size_t r = i; r <= end && !beside; ++r)
                bump[r] = true;
        }
        if (result.phases.size() > firstPhase && result.phases.back().kind == k)
            result.phases.back().last = j;
        else
            result.phases.push_back({k, i, j});
        i = j;
    }
    // Each edge of lift or sinking air moved to where the track turns,
    // within 10 s, between the edges either side; in order, each after the
    // one before has moved.
    for (std::size_t i = firstPhase + 1; i < result.phases.size(); ++i) {
        ModelPhase &before = result.phases[i - 1];
        ModelPhase &after = result.phases[i];
        if (after.kind == "dt" || before.kind == "climb" || after.last < before.first + 2)
            continue;
        const std::size_t k = turn(after.first, before.first + 1, after.last - 1);
        if (k < n)
            before.last = after.first = k;
    }

    std::vector<double> slopes;
    for (const ModelPhase &phase : result.phases) {
        const long span = p[phase.last].seconds - p[phase.first].seconds;
        if (phase.kind == "lift")
            result.liftSeconds += span;
        if (phase.kind == "sink")
            result.sinkSeconds += span;
        if (phase.kind == "dt") {
            result.hasDt = true;
            result.dt = phase.first;
            result.dtSink = -int(std::lround(double(p[phase.last].tenths - p[phase.first].tenths)
                / double(p[phase.last].seconds - p[phase.first].seconds) * 100));
        }
    }
    // The glide's sink: each glide phase, its edges moved, less its bumps,
    // in pieces of 10 s and 3 records or more, each record paired with the
    // one half its records on; of all pairs in turn every k-th, at most
    // 4096.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (const ModelPhase &phase : result.phases) {
        if (phase.kind != "glide")
            continue;
        for (std::size_t a = phase.first; a <= phase.last; ++a) {
            if (bump[a])
                continue;
            std::size_t b = a;
            while (b + 1 <= phase.last && !bump[b + 1])
                ++b;
            if (p[b].seconds - p[a].seconds >= 10 && b >= a + 2)
                runs.push_back({a, b});
            a = b;
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (const auto &[a, b] : runs) {
        result.glideSeconds += p[b].seconds - p[a].seconds;
        const std::size_t half = (b - a + 1) / 2;
        for (std::size_t i = a; i + half <= b; ++i)
            pairs.push_back({i, i + half});
    }
    const std::size_t every = std::max<std::size_t>(1, (pairs.size() + 4095) / 4096);
    for (std::size_t j = 0; j < pairs.size(); j += every) {
        const PhasePoint &a = p[pairs[j].first], &b = p[pairs[j].second];
        if (b.seconds > a.seconds)
            slopes.push_back(double(b.tenths - a.tenths) / double(b.seconds - a.seconds));
    }
    if (result.glideSeconds >= 20 && !slopes.empty()) {
        result.hasGlideSink = true;
        result.glideSink = -int(std::lround(median(slopes) * 100));
    }
    return result;
}

#endif
