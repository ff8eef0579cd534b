// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTSHADING_H
#define FLIGHTSHADING_H

#include "ChartFrame.h"

#include <utility>
#include <vector>

class QPainter;

// The flights' shading, under the grid and the curves: on screen a tint, on
// paper a hatch, so that a page in black and white shows them. An overlay
// of its own; any chart of a log's time draws it.
class FlightShading
{
public:
    // Each flight as its first and last second, in any order, overlapping
    // or not.
    using Spans = std::vector<std::pair<double, double>>;

    static void paint(QPainter &painter, const ChartFrame &frame, const Spans &flights, bool print);
    // The phases that are not glide, over the flights' shading: lift and
    // the dethermaliser each a tint of its own, on paper a hatch of its own.
    static void paintPhases(QPainter &painter, const ChartFrame &frame, const Spans &lift, const Spans &dt, bool print);
};

#endif
