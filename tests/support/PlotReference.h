// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PLOTREFERENCE_H
#define PLOTREFERENCE_H

// What a plot must show of a log, checked plainly: each pixel column's
// lowest and highest track record, and spike, are the lowest and highest
// drawn there; a line never runs back in time; no line holds more than
// two points a column and one beyond each edge, nor the spikes more than
// two a column, however many pieces they lie in; an empty or reversed range
// draws nothing. QtCore only, for the tests and the fuzz target alike.

#include "Decimation.h"
#include "LogModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The first way plot differs from what model must show over [x0, x1] in
// columns columns; empty when it shows just that.
inline std::string plotDifference(const LogModel &model, const Plot &plot, double x0, double x1, int columns)
{
    if (columns <= 0 || !(x1 > x0))
        return plot.lines.empty() && plot.spikes.empty() ? std::string() : "an empty range drew something";
    const double width = (x1 - x0) / columns;
    const auto columnOf = [&](double x) { return std::min(columns - 1, int(std::floor((x - x0) / width))); };
    struct Extremes
    {
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();
    };
    const auto count = static_cast<std::size_t>(columns);
    std::vector<Extremes> trackWant(count), spikeWant(count), trackGot(count), spikeGot(count);
    for (const ViewRecord &r : model.records()) {
        if (r.seconds < x0 || r.seconds > x1)
            continue;
        Extremes &e = (r.spike ? spikeWant : trackWant)[std::size_t(columnOf(r.seconds))];
        e.min = std::min(e.min, r.tenths / 10.0);
        e.max = std::max(e.max, r.tenths / 10.0);
    }
    const auto see = [&](std::vector<Extremes> &got, const QPointF &p) {
        if (p.x() < x0 || p.x() > x1)
            return; // a point beyond the edge, that a line runs to
        Extremes &e = got[std::size_t(columnOf(p.x()))];
        e.min = std::min(e.min, p.y());
        e.max = std::max(e.max, p.y());
    };
    for (const auto &line : plot.lines) {
        if (line.size() > std::size_t(2 * columns + 2))
            return "a line of " + std::to_string(line.size()) + " points in " + std::to_string(columns) + " columns";
        for (std::size_t i = 0; i < line.size(); ++i) {
            see(trackGot, line[i]);
            if (i > 0 && line[i].x() < line[i - 1].x())
                return "a line joined across a step back at " + std::to_string(line[i].x());
        }
    }
    if (plot.spikes.size() > 2 * count)
        return std::to_string(plot.spikes.size()) + " spikes drawn in " + std::to_string(columns) + " columns";
    for (const QPointF &p : plot.spikes)
        see(spikeGot, p);
    for (std::size_t c = 0; c < count; ++c) {
        const auto differs = [](const Extremes &a, const Extremes &b) { return a.min != b.min || a.max != b.max; };
        if (differs(trackGot[c], trackWant[c]) || differs(spikeGot[c], spikeWant[c]))
            return "column " + std::to_string(c) + ": track drawn " + std::to_string(trackGot[c].min) + ".."
                + std::to_string(trackGot[c].max) + ", records " + std::to_string(trackWant[c].min) + ".."
                + std::to_string(trackWant[c].max) + "; spikes drawn " + std::to_string(spikeGot[c].min) + ".."
                + std::to_string(spikeGot[c].max) + ", records " + std::to_string(spikeWant[c].min) + ".."
                + std::to_string(spikeWant[c].max);
    }
    return {};
}

#endif
