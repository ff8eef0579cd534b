// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PLOTDRAWING_H
#define PLOTDRAWING_H

#include "Decimation.h"

#include <QColor>
#include <QGraphicsItem>
#include <QRectF>
#include <QtCharts/QChart>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
QT_CHARTS_USE_NAMESPACE
#endif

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
    QChart *m_chart;
    Plot m_plot;
    QRectF m_values;
    QRectF m_area; // the chart's plot as last told
    bool m_squareSpikes = false;
};

#endif
