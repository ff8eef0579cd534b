// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef ZOOMCHART_H
#define ZOOMCHART_H

#include "TimeText.h"
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <QtCharts/QChartView>
#include <vector>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
QT_CHARTS_BEGIN_NAMESPACE
class QCategoryAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QXYSeries;
QT_CHARTS_END_NAMESPACE
QT_CHARTS_USE_NAMESPACE
#else
class QCategoryAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QXYSeries;
#endif

class QRubberBand;

// A chart of altitudes over time that the user moves about: the wheel zooms
// around the pointer (with Ctrl the altitudes, with Shift it pans them), a
// dragged rectangle zooms into it, the middle button and the arrow keys pan,
// and a double click fits. What is drawn, and what a hover or a click means,
// is the subclass's.
class ZoomChart : public QChartView
{
    Q_OBJECT

public:
    explicit ZoomChart(QWidget *parent = nullptr);
    ~ZoomChart() override;

    // Shows seconds [x0, x1] and altitudes [y0, y1].
    void setRange(double x0, double x1, double y0, double y1);
    // The range shown: x in seconds, y in altitude; left, top is x0, y0.
    [[nodiscard]] QRectF range() const { return m_range; }
    // Frames what the chart shows.
    virtual void fit() = 0;
    // The widest range that zooming out reaches: all there is to see, with
    // room around it; null for no limit.
    [[nodiscard]] virtual QRectF widestRange() const { return {}; }
    // Whether the user zoomed or panned since the chart was made or told
    // to follow: a chart fed live then stays where the user put it.
    [[nodiscard]] bool userMoved() const { return m_userMoved; }
    void follow() { m_userMoved = false; }
    // The user chose what to see (a flight): as after a zoom, a chart fed
    // live stays there.
    void stopFollowing() { m_userMoved = true; }

    // The labels of the altitude axis as drawn, and of the time axis.
    [[nodiscard]] QStringList altitudeLabels() const;
    [[nodiscard]] QStringList timeLabels() const;
    // Pixel columns of the plot area: the points drawn per curve.
    [[nodiscard]] int plotColumns() const;

protected:
    // The time axis labels a time so.
    [[nodiscard]] virtual QString timeLabel(double seconds) const = 0;
    // Fills the series for the range shown.
    virtual void replot() = 0;
    // The pointer moved to viewPoint, no button or the left one held.
    virtual void hoverAt(const QPoint & /*viewPoint*/) {}
    // A left click that was no drag; focusClick: it brought the chart the
    // keyboard.
    virtual void clickAt(const QPoint & /*viewPoint*/, Qt::KeyboardModifiers /*modifiers*/, bool /*focusClick*/) {}
    // A double click, before the chart fits: its first click was a click.
    virtual void doubleClicked() {}

    // The ticks and the series anew, for the range shown.
    void redraw();
    static void setPoints(QXYSeries *series, const std::vector<QPointF> &points);
    [[nodiscard]] QPointF valueAt(const QPoint &viewPoint) const;
    [[nodiscard]] QCategoryAxis *timeAxis() const { return m_axisX; }
    [[nodiscard]] QValueAxis *altitudeAxis() const { return m_axisY; }

    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void updateTicks();
    // A zoom out of [shownFrom, shownTo] to [from, to], held within
    // [widestFrom, widestTo].
    void limitZoomOut(
        double &from, double &to, double shownFrom, double shownTo, double widestFrom, double widestTo) const;

    QRectF m_range {0, 0, 1, 1};
    QCategoryAxis *m_axisX;
    QValueAxis *m_axisY;
    QRubberBand *m_rubberBand;
    QPoint m_pressAt;
    bool m_dragging = false;
    bool m_panning = false;
    bool m_afterDoubleClick = false;
    bool m_focusClick = false; // the press gave the chart the keyboard
    bool m_userMoved = false;
    QPoint m_panFrom;
};

#endif
