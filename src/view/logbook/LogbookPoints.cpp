// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookPoints.h"

#include "ChartFrame.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

// Draws the flights as dots over the chart's plot and finds the one near a position. paint(),
// pointAt() and placeOf() each work out the placing afresh from the chart's plot area and the
// range given to setValues(), so a dot is found where it is drawn. A point's series is its index
// into the colours, which is why setPoints() takes both together.
LogbookPoints::LogbookPoints(QChart *chart)
    : QGraphicsItem(chart)
    , m_chart(chart)
{
    // Over the grid, under nothing: the legend lies outside the plot.
    setZValue(10);
}

void LogbookPoints::setPoints(std::vector<LogbookPoint> points, std::vector<QColor> colours)
{
    m_points = std::move(points);
    m_colours = std::move(colours);
    update();
}

void LogbookPoints::setValues(const QRectF &values)
{
    m_values = values;
    update();
}

QPointF LogbookPoints::placeOf(const LogbookPoint &point) const
{
    const PlotPlacing place {m_chart->plotArea(), m_values};
    // Without a valid range there is no place to work out, and the middle of the plot stands in.
    return mapToScene(place.valid() ? place(point.x, point.y) : place.area.center());
}

int LogbookPoints::pointAt(const QPointF &at, double radius) const
{
    // Searched on each move of the mouse, in the item's own coordinates.
    const PlotPlacing place {m_chart->plotArea(), m_values};
    if (!place.valid())
        return -1;
    const QPointF local = mapFromScene(at);
    int nearest = -1;
    // Squares are compared, which spares a root for each point. A point exactly at the radius
    // counts, and of two equally near the later one wins.
    double best = radius * radius;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const QPointF d = place(m_points[i].x, m_points[i].y) - local;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (distance <= best) {
            best = distance;
            nearest = int(i);
        }
    }
    return nearest;
}

QRectF LogbookPoints::boundingRect() const
{
    return m_chart->plotArea();
}

void LogbookPoints::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    const PlotPlacing place {m_chart->plotArea(), m_values};
    if (!place.valid())
        return;
    // One polygon a series, drawn in one call.
    std::vector<QPolygonF> placed(m_colours.size());
    for (const LogbookPoint &point : m_points)
        if (point.series >= 0 && std::size_t(point.series) < placed.size())
            placed[std::size_t(point.series)].append(place(point.x, point.y));
    painter->save();
    painter->setClipRect(place.area);
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t s = 0; s < placed.size(); ++s) {
        // Four pixels wide with a square cap, each point comes out as a small square.
        QPen pen(m_colours[s], 4);
        pen.setCapStyle(Qt::SquareCap);
        painter->setPen(pen);
        painter->drawPoints(placed[s]);
    }
    painter->restore();
}
