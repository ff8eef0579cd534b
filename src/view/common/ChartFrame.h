// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef CHARTFRAME_H
#define CHARTFRAME_H

#include <QRectF>
#include <QtCharts/QChart>
#include <algorithm>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
QT_CHARTS_USE_NAMESPACE
#endif

// Where an overlay draws: the chart's plot in the scene, and the values it
// shows, seconds across and metres up. Overlays draw through it, so that
// any chart, on screen or on paper, can carry them.
struct ChartFrame
{
    QChart *chart;
    QRectF area;  // the plot, in the scene
    QRectF range; // the values: left to right seconds, top() the lowest metres

    // A value's place in the scene.
    [[nodiscard]] QPointF at(double seconds, double metres) const
    {
        return chart->mapToScene(chart->mapToPosition(QPointF(seconds, metres)));
    }
    [[nodiscard]] double x(double seconds) const { return at(seconds, 0).x(); }
    // The values a rectangle of the scene covers.
    [[nodiscard]] QRectF valuesOf(const QRectF &scene) const
    {
        const QPointF a = chart->mapToValue(chart->mapFromScene(scene.topLeft()));
        const QPointF b = chart->mapToValue(chart->mapFromScene(scene.bottomRight()));
        return QRectF(a, b).normalized();
    }
};

// Values placed on a plot, with the scale worked out once for a pass over
// many points rather than mapped through the chart for each: x across, y
// up, in the coordinates the plot's area is given in.
struct PlotPlacing
{
    PlotPlacing(const QRectF &plot, const QRectF &range)
        : area(plot)
        , values(range)
        , across(range.width() > 0 ? plot.width() / range.width() : 0)
        , up(range.height() > 0 ? plot.height() / range.height() : 0)
    {}

    [[nodiscard]] bool valid() const { return across > 0 && up > 0; }
    [[nodiscard]] QPointF operator()(double x, double y) const
    {
        return {area.left() + (x - values.left()) * across, area.bottom() - (y - values.top()) * up};
    }

    QRectF area;
    QRectF values; // left to right across, top() the lowest up
    double across; // pixels a value, each way
    double up;
};

// Room around what a chart frames, on each side: a share of its extent,
// and at least so much.
struct FrameRoom
{
    double share;
    double least;
};

// The values that frame seconds x0 to x1 and metres y0 to y1 with room
// around them: every chart frames a log, a flight or a card so.
inline QRectF framed(double x0, double x1, double y0, double y1, FrameRoom across, FrameRoom up)
{
    const double dx = std::max((x1 - x0) * across.share, across.least);
    const double dy = std::max((y1 - y0) * up.share, up.least);
    return {QPointF(x0 - dx, y0 - dy), QPointF(x1 + dx, y1 + dy)};
}

#endif
