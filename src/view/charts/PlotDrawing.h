// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PLOTDRAWING_H
#define PLOTDRAWING_H

#include "Decimation.h"

#include <QColor>
#include <QGraphicsItem>
#include <QRectF>
#include <QtCharts/QChart>
#include <vector>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
QT_CHARTS_USE_NAMESPACE
#endif

struct PlotPlacing;

// A point of the plot beyond the top or the bottom of the chart's values,
// within its seconds: where it lies across, its metres, and which edge.
struct OffChartMark
{
    double seconds;
    double metres;
    bool above;
};

// The spikes of plot that lie off values (top() the lowest metres), in the
// plot's order; at most limit, and none when more would lie off it, since
// a log of garbage would bury the chart under arrows: the caller says how
// many instead.
std::vector<OffChartMark> offChartMarks(const Plot &plot, const QRectF &values, std::size_t limit, std::size_t &count);

// A log's plot over its chart, the track's lines and the spikes, as one
// item drawn in one pass. Chart series make, and on every redraw make
// again, an item of each line and each point: a log of garbage, whose
// clock steps back at every other record, is thousands of lines and tens
// of thousands of spikes, which fell a minute behind read live and took as
// long again to close.
class PlotDrawing : public QGraphicsItem
{
public:
    explicit PlotDrawing(QChart *chart);

    // The track's colour, for what the chart draws about it.
    static QColor trackColour() { return {0x1f, 0x6f, 0xb2}; }

    // plot in seconds across and metres up, and the values the chart
    // shows: left to right seconds, top() the lowest metres.
    void setPlot(Plot plot, const QRectF &values);
    [[nodiscard]] const Plot &plot() const { return m_plot; }
    // The chart's plot moved or changed its size.
    void plotAreaChanged();
    // For paper: the spikes as squares, which black and white tells from
    // the line.
    void setSquareSpikes(bool square);

    [[nodiscard]] QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    void paintOffChart(QPainter *painter, const PlotPlacing &place) const;

    QChart *m_chart;
    Plot m_plot;
    QRectF m_values;
    QRectF m_area; // the chart's plot as last told
    // Off the chart at most this many are marked one by one.
    static constexpr std::size_t markedOffChart = 20;
    bool m_squareSpikes = false;
};

#endif
