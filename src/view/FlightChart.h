// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTCHART_H
#define FLIGHTCHART_H

#include <QPoint>
#include <QRectF>
#include <QString>
#include <QtCharts/QChartView>
#include <vector>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
QT_CHARTS_BEGIN_NAMESPACE
class QCategoryAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
QT_CHARTS_END_NAMESPACE
QT_CHARTS_USE_NAMESPACE
#else
class QCategoryAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
#endif

class LogModel;
struct ViewRecord;
class QRubberBand;

// A time as h:mm:ss, the hours unbounded: the logger's hour reaches 255.
QString clockTime(double seconds);

// The altitude of a log over time. Every point that altlog reports stays
// visible at any zoom: the track as lines (never joined across a step back
// of the clock), the spikes as points, both thinned per pixel column to the
// column's lowest and highest. Flights are shaded. The wheel zooms around
// the pointer, a dragged rectangle zooms into it, the middle button and the
// arrow keys pan, a click sets mark A and a shift-click mark B, snapped to
// the nearest track record, and a double click fits the track.
class FlightChart : public QChartView
{
    Q_OBJECT

public:
    explicit FlightChart(QWidget *parent = nullptr);
    ~FlightChart() override;

    // The model stays the caller's, and must outlive the chart or be unset.
    void setModel(const LogModel *model);
    [[nodiscard]] const LogModel *model() const { return m_model; }

    // Frames the whole track: a spike far off does not squeeze it.
    void fit();
    // Frames every record, spikes included.
    void showEverything();
    // Shows seconds [x0, x1] and altitudes [y0, y1].
    void setRange(double x0, double x1, double y0, double y1);
    // The range shown: x in seconds, y in altitude; left, top is x0, y0.
    [[nodiscard]] QRectF range() const { return m_range; }
    // Shows one flight of the model with a margin around it.
    void showFlight(std::size_t flight);
    // The model changed (its heights): draw it again, range kept. A mark
    // whose record became a spike is cleared, with a notice.
    void modelChanged();

    // The marks, as places among the log's valid records, which a change
    // of the heights leaves where they are; -1 for none.
    [[nodiscard]] long markA() const { return m_marks[0]; }
    [[nodiscard]] long markB() const { return m_marks[1]; }
    void setMark(int which, long validIndex);
    void clearMarks();
    // The box drawn in the chart's corner: each mark's clock time and
    // altitude, then with both the time, the height and the mean rate
    // between them; empty with no mark.
    [[nodiscard]] QStringList readoutLines() const;
    // The same as one text.
    [[nodiscard]] QString markReadout() const;
    // The labels of the altitude axis as drawn.
    [[nodiscard]] QStringList altitudeLabels() const;

    // For paper: the flights hatched rather than tinted and the spikes as
    // squares, so that a page in black and white tells them apart.
    void setPrintStyle(bool print);

    // Pixel columns of the plot area: the points drawn per curve.
    [[nodiscard]] int plotColumns() const;

signals:
    void hovered(const QString &text);
    void marksChanged(const QString &readout);
    // Something the user should hear of, for the status bar.
    void notice(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void redraw();
    void drawReadout(QPainter *painter, const QRectF &area) const;
    void updateTicks();
    [[nodiscard]] QPointF valueAt(const QPoint &viewPoint) const;
    // The nearest track record: its place in the track, or among the valid
    // records; -1 for none.
    [[nodiscard]] long nearestTrackIndex(const QPoint &viewPoint) const;
    [[nodiscard]] long nearestRecord(const QPoint &viewPoint) const;
    // Places the marks in the track anew.
    void findMarks();
    // The record a mark names, if it is on the track.
    [[nodiscard]] const ViewRecord *markRecord(int which) const;

    const LogModel *m_model = nullptr;
    QRectF m_range {0, 0, 1, 1};
    QCategoryAxis *m_axisX;
    QValueAxis *m_axisY;
    std::vector<QLineSeries *> m_lines; // a pool, grown as needed
    QScatterSeries *m_spikes;

    QRubberBand *m_rubberBand;
    QPoint m_pressAt;
    bool m_dragging = false;
    bool m_panning = false;
    bool m_afterDoubleClick = false;
    bool m_focusClick = false; // the press gave the chart the keyboard
    bool m_printStyle = false;
    QPoint m_panFrom;
    long m_marks[2] = {-1, -1};
    long m_markTrack[2] = {-1, -1}; // their places in the track, -1 for none
    // What the last click changed, so that a double click can undo it.
    int m_lastClickMark = -1;
    long m_lastClickWas = -1;
};

#endif
