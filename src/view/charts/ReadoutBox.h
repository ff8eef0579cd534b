// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef READOUTBOX_H
#define READOUTBOX_H

#include "ChartFrame.h"

#include <QColor>
#include <QStringList>
#include <vector>

class QPainter;
struct Plot;

// The box of a measurement's lines, in the plot's corner, so that a picture
// exported carries the measurement with it. It goes where it hides neither
// what it measures nor the curve: clear of the lines at the times given and
// of another label, and of every point drawn. An overlay of its own.
class ReadoutBox
{
public:
    struct Avoid
    {
        std::vector<double> lineSeconds; // vertical lines at these times
        QRectF box;                      // a label, in the scene; empty for none
    };

    static void paint(QPainter &painter, const ChartFrame &frame, const QStringList &lines, const Plot &plot,
        const Avoid &avoid, const QColor &border);
};

#endif
