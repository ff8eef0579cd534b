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

std::vector<OffChartMark> offChartMarks(const Plot &plot, const QRectF &values, std::size_t limit, std::size_t &count)
{
    std::vector<OffChartMark> marks;
    count = 0;
    for (const QPointF &point : plot.spikes) {
        if (point.x() < values.left() || point.x() > values.right())
            continue;
        const bool above = point.y() > values.bottom();
        if (!above && point.y() >= values.top())
            continue;
        ++count;
        if (marks.size() < limit)
            marks.push_back({point.x(), point.y(), above});
    }
    if (count > limit)
        marks.clear();
    return marks;
}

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
    paintOffChart(painter, place);
    painter->restore();
}

void PlotDrawing::paintOffChart(QPainter *painter, const PlotPlacing &place) const
{
    // A spike counted on a card must be seen on it: an arrow at the edge it
    // lies beyond, with its height.
    std::size_t count = 0;
    const std::vector<OffChartMark> marks = offChartMarks(m_plot, m_values, markedOffChart, count);
    if (count == 0)
        return;
    painter->setClipping(false);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(spikeColour, 1));
    painter->setBrush(spikeColour);
    QFont font = painter->font();
    font.setPointSizeF(7.5);
    painter->setFont(font);
    const double size = spikeSize;
    for (const OffChartMark &mark : marks) {
        const double x = place(mark.seconds, 0).x();
        const double edge = mark.above ? m_area.top() : m_area.bottom();
        const double tip = mark.above ? edge + 1 : edge - 1;
        const double base = mark.above ? tip + size * 1.5 : tip - size * 1.5;
        painter->drawPolygon(QPolygonF({QPointF(x, tip), QPointF(x - size, base), QPointF(x + size, base)}));
        const QString value = QStringLiteral("%1 m").arg(mark.metres, 0, 'f', 1);
        const QRectF label(x + size + 2, mark.above ? tip : base - 12, 80, 12);
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, value);
    }
    if (marks.empty())
        painter->drawText(QRectF(m_area.left() + 4, m_area.top() + 2, m_area.width() - 8, 14),
            Qt::AlignRight | Qt::AlignTop, QStringLiteral("%1 spikes off the chart").arg(count));
}
