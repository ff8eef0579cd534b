// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DECIMATION_H
#define DECIMATION_H

#include <QPointF>
#include <cstdint>
#include <utility>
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
// record beyond each edge so that its line reaches the edge. The spikes are
// drawn one by one while the range holds no more than two a column; else
// each column shows its lowest and highest spike, whatever the pieces.
Plot plotOf(const LogModel &model, double x0, double x1, int columns);

// The track record nearest to (x, y) on a chart that shows xScale pixels a
// second and yScale pixels a unit of altitude, as its place in the track;
// -1 if the track is empty.
// Only records within [x - window, x + window] seconds are looked at.
long nearestTrackRecord(const LogModel &model, double x, double y, double xScale, double yScale, double window);

// Where in [from, to) of series, sorted by time, the first record at or
// after seconds stands.
std::size_t firstAtOrAfter(const Series &series, std::size_t from, std::size_t to, double seconds);

// How a flight is drawn from its launch: at x = seconds - zero, and at
// y = (tenths - groundTenths) / 10, its height.
struct Shift
{
    double zero = 0;
    int groundTenths = 0;
};

// Flight flight of model as the track records [from, to): its airborne
// records, and those within margin seconds before and after them, up to a
// step back of the clock and never into the airborne records of the flight
// before or after it.
std::pair<std::size_t, std::size_t> flightWithMargins(const LogModel &model, std::size_t flight, std::uint32_t margin);

// The plot of the track records [from, to), all in one piece, drawn with
// shift, over x in [x0, x1] in columns pixel columns: record by record
// while they are no more than the columns, else each column's lowest and
// highest. One polyline, as the records never step back.
std::vector<QPointF> plotOfSlice(
    const Series &track, std::size_t from, std::size_t to, const Shift &shift, double x0, double x1, int columns);

// The record of [from, to) drawn with shift nearest to (x, y), as in
// nearestTrackRecord, and its distance in pixels squared; -1 for none.
long nearestInSlice(const Series &track, std::size_t from, std::size_t to, const Shift &shift, double x, double y,
    double xScale, double yScale, double window, double &distance);

#endif
