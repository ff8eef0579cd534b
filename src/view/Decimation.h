// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DECIMATION_H
#define DECIMATION_H

#include <QPointF>
#include <vector>

class LogModel;
class Series;

// What the chart draws of a log in a time range, in as many points as the
// range has pixel columns, whatever the number of records: x in seconds,
// y in altitude units.
struct Plot
{
    // Polylines, each drawn on its own: never joined across a step back of
    // the clock, nor across columns that no piece of the track spans.
    std::vector<std::vector<QPointF>> lines;
    // The spikes, as separate points.
    std::vector<QPointF> spikes;
};

// The plot of model over the seconds [x0, x1] in columns pixel columns.
// Where a piece of the track has more records in range than there are
// columns, each column shows its lowest and highest record, taken across
// every such piece; a sparser piece is drawn record by record, with one
// record beyond each edge so that its line reaches the edge. Spikes are
// thinned the same way: a column with many keeps its lowest and highest.
Plot plotOf(const LogModel &model, double x0, double x1, int columns);

// The track record nearest to (x, y) on a chart that shows xScale pixels a
// second and yScale pixels a unit of altitude, as its place in the track;
// -1 if the track is empty.
// Only records within [x - window, x + window] seconds are looked at.
long nearestTrackRecord(const LogModel &model, double x, double y, double xScale, double yScale, double window);

#endif
