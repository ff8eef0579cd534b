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
    bool hasDt = false;
    std::size_t dt = 0;
    int dtSink = 0;

    [[nodiscard]] std::string describe() const
    {
        std::string text;
        for (const ModelPhase &p : phases)
            text += p.kind + " " + std::to_string(p.first) + ".." + std::to_string(p.last) + "; ";
        text += "glide " + (hasGlideSink ? std::to_string(glideSink) : std::string("-")) + " over "
            + std::to_string(glideSeconds) + " s, lift " + std::to_string(liftSeconds) + " s";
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

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

} // namespace phasemodel

// A flight's airborne track records in order; launchPeak the launch
// height's record's time, 0 for none.
inline ModelPhases modelPhases(const std::vector<PhasePoint> &p, bool startSeen, bool landed, long launchPeak)
{
    using namespace phasemodel;
    ModelPhases result;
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
    std::vector<double> rate(n, NAN);
    for (std::size_t i = top; i < n; ++i) {
        std::size_t a = i, b = i;
        while (a > top && p[a - 1].seconds >= p[i].seconds - 10)
            --a;
        while (b + 1 < n && p[b + 1].seconds <= p[i].seconds + 10)
            ++b;
        const Fit f = fit(p, a, b);
        if (f.ok)
            rate[i] = f.slope;
    }
    // From the records at every k-th place after the climb's end, at most
    // 256 of them.
    std::vector<double> sinking;
    const std::size_t k = (n - top + 255) / 256;
    for (std::size_t i = top; i < n; i += k)
        if (rate[i] < 0)
            sinking.push_back(-rate[i]);
    const double sink = sinking.empty() ? 0 : median(sinking);

    // The dethermaliser: the last run of rates at least 1.5 times the
    // sink, its start moved to the record that splits the 20 s either side
    // into the straightest two lines, within 10 s; kept when it descends at
    // least 1.5 times the sink from there to the end, over 3 records.
    std::size_t dt = n;
    if (landed && sink > 0) {
        std::size_t run = n;
        while (run > top + 1 && rate[run - 1] <= -1.5 * sink)
            --run;
        if (run < n) {
            double bestError = INFINITY;
            std::size_t best = n;
            // At most 200 records each way, as the finder bounds it for
            // logs that stamp many records a second.
            for (std::size_t k = top + 1; k + 2 < n; ++k) {
                if (std::labs(p[k].seconds - p[run].seconds) > 10 || k + 200 < run || k >= run + 200)
                    continue;
                std::size_t a = k, b = k;
                while (a > top && p[a - 1].seconds >= p[k].seconds - 20 && k - a < 200)
                    --a;
                while (b + 1 < n && p[b + 1].seconds <= p[k].seconds + 20 && b - k < 200)
                    ++b;
                const double error = fit(p, a, k).error + fit(p, k, b).error;
                if (error < bestError) {
                    bestError = error;
                    best = k;
                }
            }
            if (best + 2 < n && p[n - 1].seconds > p[best].seconds
                && double(p[n - 1].tenths - p[best].tenths) / double(p[n - 1].seconds - p[best].seconds) <= -1.5 * sink)
                dt = best;
        }
    }

    std::vector<std::string> kind(n, "glide");
    std::string previous = "glide";
    for (std::size_t i = top; i < n; ++i) {
        kind[i] = i >= dt ? "dt" : std::isnan(rate[i]) ? previous : rate[i] > -sink / 2 ? "lift" : "glide";
        previous = kind[i];
    }
    const std::size_t firstPhase = result.phases.size();
    for (std::size_t i = top; i + 1 < n;) {
        std::size_t j = i + 1;
        while (j + 1 < n && kind[j] == kind[i])
            ++j;
        std::string k = kind[i];
        if (k == "lift" && p[j].seconds - p[i].seconds < 20)
            k = "glide";
        if (result.phases.size() > firstPhase && result.phases.back().kind == k)
            result.phases.back().last = j;
        else
            result.phases.push_back({k, i, j});
        i = j;
    }

    std::vector<double> slopes;
    for (const ModelPhase &phase : result.phases) {
        const long span = p[phase.last].seconds - p[phase.first].seconds;
        if (phase.kind == "lift")
            result.liftSeconds += span;
        if (phase.kind == "dt") {
            result.hasDt = true;
            result.dt = phase.first;
            result.dtSink = -int(std::lround(double(p[phase.last].tenths - p[phase.first].tenths)
                / double(p[phase.last].seconds - p[phase.first].seconds) * 100));
        }
    }
    // The glide's sink: each run of gliding records (lift too short to be
    // a phase left out) of 10 s and 3 records or more, each record paired
    // with the one half its records on; of all pairs in turn every k-th, at
    // most 4096.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t a = top; a < n; ++a) {
        if (kind[a] != "glide" || (a > top && kind[a - 1] == "glide"))
            continue;
        std::size_t b = a;
        while (b + 1 < n && kind[b + 1] == "glide")
            ++b;
        if (p[b].seconds - p[a].seconds >= 10 && b - a + 1 >= 3)
            runs.push_back({a, b});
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
