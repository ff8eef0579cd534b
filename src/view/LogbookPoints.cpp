// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookPoints.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

// Draws the logbook's points straight over a chart's plot area and finds the one under the mouse.
// setPoints() and setValues() store the data and the visible range and ask for a repaint. paint(),
// pointAt() and placeOf() share one linear mapping from that range to the plot area, so a change
// to it must be made in all three.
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

// The share of the range becomes the same share of the plot: 25 in a range of 0 to 100 lies a
// quarter across. Height is taken off the bottom edge because y grows downwards on screen. A range
// without extent gives the middle instead of dividing by zero.
QPointF LogbookPoints::placeOf(const LogbookPoint &point) const
{
    const QRectF area = m_chart->plotArea();
    const double across = m_values.width() > 0 ? (point.x - m_values.left()) / m_values.width() : 0.5;
    const double up = m_values.height() > 0 ? (point.y - m_values.top()) / m_values.height() : 0.5;
    return mapToScene(QPointF(area.left() + across * area.width(), area.bottom() - up * area.height()));
}

int LogbookPoints::pointAt(const QPointF &at, double radius) const
{
    // The scale worked out once, and the place in the item's own
    // coordinates: a season's points searched on each move of the mouse.
    const QRectF area = m_chart->plotArea();
    if (m_values.width() <= 0 || m_values.height() <= 0)
        return -1;
    const QPointF local = mapFromScene(at);
    const double sx = area.width() / m_values.width();
    const double sy = area.height() / m_values.height();
    int nearest = -1;
    // Distances are compared squared, which saves a root per point; best starts at the radius, so
    // anything farther is never taken.
    double best = radius * radius;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const double dx = area.left() + (m_points[i].x - m_values.left()) * sx - local.x();
        const double dy = area.bottom() - (m_points[i].y - m_values.top()) * sy - local.y();
        const double distance = dx * dx + dy * dy;
        // Points exactly at the radius count, and of equally near ones the later in the list wins.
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
    const QRectF area = m_chart->plotArea();
    if (m_values.width() <= 0 || m_values.height() <= 0)
        return;
    const double sx = area.width() / m_values.width();
    const double sy = area.height() / m_values.height();
    // One polygon a series, the scale worked out once: no mapping through
    // the chart for each point.
    std::vector<QPolygonF> placed(m_colours.size());
    // The series number indexes the colours, so a point whose series has none is not drawn.
    for (const LogbookPoint &point : m_points)
        if (point.series >= 0 && std::size_t(point.series) < placed.size())
            placed[std::size_t(point.series)].append(QPointF(
                area.left() + (point.x - m_values.left()) * sx, area.bottom() - (point.y - m_values.top()) * sy));
    painter->save();
    // Points outside the visible range are still placed, beyond the plot, and the clip keeps them
    // off the axes.
    painter->setClipRect(area);
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t s = 0; s < placed.size(); ++s) {
        QPen pen(m_colours[s], 4);
        pen.setCapStyle(Qt::SquareCap);
        painter->setPen(pen);
        painter->drawPoints(placed[s]);
    }
    painter->restore();
}
