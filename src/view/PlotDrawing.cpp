// SPDX-License-Identifier: GPL-3.0-or-later

#include "PlotDrawing.h"

#include "ChartFrame.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <utility>

namespace {

const QColor spikeColour(0xc0, 0x39, 0x2b);
// A spike's mark, in pixels across.
constexpr double spikeSize = 6;
// Lines smoothed, at most: any ordinary log has a few.
constexpr std::size_t smoothLines = 1000;

} // namespace

PlotDrawing::PlotDrawing(QChart *chart)
    : QGraphicsItem(chart)
    , m_chart(chart)
    , m_area(chart->plotArea())
{
    // Over the grid; the marks and the readout are drawn over the scene.
    setZValue(10);
    // A click on the track is the chart's, which marks the record there.
    setAcceptedMouseButtons(Qt::NoButton);
}

void PlotDrawing::setPlot(Plot plot, const QRectF &values)
{
    m_plot = std::move(plot);
    m_values = values;
    plotAreaChanged();
}

void PlotDrawing::plotAreaChanged()
{
    prepareGeometryChange();
    m_area = m_chart->plotArea();
    update();
}

void PlotDrawing::setSquareSpikes(bool square)
{
    m_squareSpikes = square;
    update();
}

QRectF PlotDrawing::boundingRect() const
{
    // A spike on the plot's edge shows whole.
    const double half = spikeSize / 2;
    return m_area.adjusted(-half, -half, half, half);
}

void PlotDrawing::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(option)
    Q_UNUSED(widget)
    const PlotPlacing place {m_area, m_values};
    if (!place.valid())
        return;
    painter->save();
    // The lines reach one record past each edge: cut there.
    painter->setClipRect(m_area);
    // A pixel wide: a wider pen takes Qt's general stroker, which made a
    // redraw of 5 million records 137 ms against 65 ms.
    painter->setPen(QPen(trackColour(), 1));
    // A log of garbage, its clock stepping back at every other record, is
    // thousands of lines across the plot: smoothed, they took a third
    // more of its redraw (98 ms against 62) and showed nothing more.
    if (m_plot.lines.size() > smoothLines)
        painter->setRenderHint(QPainter::Antialiasing, false);
    QPolygonF placed; // one buffer for every line
    for (const std::vector<QPointF> &line : m_plot.lines) {
        placed.clear();
        for (const QPointF &point : line)
            placed.append(place(point.x(), point.y()));
        painter->drawPolyline(placed);
    }
    placed.clear();
    for (const QPointF &point : m_plot.spikes)
        placed.append(place(point.x(), point.y()));
    painter->setClipRect(boundingRect());
    QPen pen(spikeColour, spikeSize);
    pen.setCapStyle(m_squareSpikes ? Qt::SquareCap : Qt::RoundCap);
    painter->setPen(pen);
    painter->drawPoints(placed);
    painter->restore();
}
