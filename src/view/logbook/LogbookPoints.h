// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKPOINTS_H
#define LOGBOOKPOINTS_H

#include <QColor>
#include <QGraphicsItem>
#include <QtCharts/QChart>
#include <vector>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
QT_CHARTS_USE_NAMESPACE
#endif

// A flight as the logbook's chart shows it: its date and start across, in
// milliseconds since the epoch, and its number up.
struct LogbookPoint
{
    qint64 flight;
    double x;
    double y;
    int series;
};

// The logbook chart's points, an overlay over the plot: a season's 200,000
// flights drawn in one pass per series, where a chart series would make an
// item of each. Drawn in the colours of the chart's series, which carry
// the legend and the axes.
class LogbookPoints : public QGraphicsItem
{
public:
    explicit LogbookPoints(QChart *chart);

    // points, and the colour of each series they name; values is the
    // plot's range of values.
    void setPoints(std::vector<LogbookPoint> points, std::vector<QColor> colours);
    void setValues(const QRectF &values);
    [[nodiscard]] const std::vector<LogbookPoint> &points() const { return m_points; }
    // The point nearest scene position at, within radius pixels; -1 for
    // none.
    [[nodiscard]] int pointAt(const QPointF &at, double radius) const;
    // Where a point is drawn, in the scene.
    [[nodiscard]] QPointF placeOf(const LogbookPoint &point) const;

    [[nodiscard]] QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QChart *m_chart;
    QRectF m_values;
    std::vector<LogbookPoint> m_points;
    std::vector<QColor> m_colours;
};

#endif
