// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTCHART_H
#define FLIGHTCHART_H

#include "ChartFrame.h"
#include "Decimation.h"
#include "Marks.h"
#include "ZoomChart.h"

#include <vector>

class LogModel;
class PlotDrawing;
struct Flight;
struct ViewRecord;

// The altitude of a log over time. Every point that altlog reports stays
// visible at any zoom: the track as lines (never joined across a step back
// of the clock), the spikes as points over them, both thinned per pixel column to the
// column's lowest and highest. Flights are shaded. It zooms and pans as a
// ZoomChart; a click sets mark A and a shift-click mark B, snapped to the
// nearest track record, and a double click fits the track. The chart lays
// out the axes; the curves are drawn as one item (PlotDrawing), the marks
// measure (Marks), and the shading and the readout are overlays of their
// own (FlightShading, ReadoutBox).
class FlightChart : public ZoomChart
{
    Q_OBJECT

public:
    explicit FlightChart(QWidget *parent = nullptr);
    ~FlightChart() override;

    // The model stays the caller's, and must outlive the chart or be unset.
    void setModel(const LogModel *model);
    [[nodiscard]] const LogModel *model() const { return m_model; }

    // Frames the whole track: a spike far off does not squeeze it.
    void fit() override;
    // Frames every record, spikes included.
    void showEverything();
    // What showEverything frames: zooming out stops there.
    [[nodiscard]] QRectF widestRange() const override;
    // Shows one flight of the model with a margin around it.
    void showFlight(std::size_t flight);
    // The model changed (its heights): draw it again, range kept. A mark
    // whose record became a spike is cleared, with a notice.
    void modelChanged();
    // Records were appended to the model, read live: draw them, following
    // the newest unless the user moved the chart.
    void appended();

    // The marks A and B, and their readout, drawn in the chart's corner.
    [[nodiscard]] const Marks &marks() const { return m_marks; }
    void setMark(int which, long validIndex);
    void clearMarks();

    // For paper: the flights hatched rather than tinted and the spikes as
    // squares, so that a page in black and white tells them apart.
    void setPrintStyle(bool print);
    // Draws where the round's maximum ran out for flight (an index; -1 for
    // none): a line at its start plus the maximum, labelled with its height
    // there, for a jury to see. Only while the model has a maximum set.
    void setMaxLine(long flight);
    // Where overlays draw, as the chart stands now.
    [[nodiscard]] ChartFrame frame() const;

signals:
    void hovered(const QString &text);
    void marksChanged(const QString &readout);
    // Something the user should hear of, for the status bar.
    void notice(const QString &text);

protected:
    // A clock time; past midnight, the next day's, as the logger stamps it.
    [[nodiscard]] QString timeLabel(double seconds) const override;
    void replot() override;
    void hoverAt(const QPoint &viewPoint) override;
    void clickAt(const QPoint &viewPoint, Qt::KeyboardModifiers modifiers, bool focusClick) override;
    void doubleClicked() override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void marksMoved();
    // Widens the bounds given to what a quiet line holds back, if it does.
    void takeInHeld(double &x0, double &x1, double &y0, double &y1) const;
    void drawReadout(QPainter *painter, const ChartFrame &frame) const;
    void drawMaxLine(QPainter *painter, const QRectF &area) const;
    void drawLaunchPeaks(QPainter *painter, const QRectF &area) const;
    void drawRaises(QPainter *painter, const QRectF &area) const;
    // The flight whose maximum's line is drawn, if one is.
    [[nodiscard]] const Flight *maxLineFlight() const;
    // Its label, and where the label goes for a line at x.
    [[nodiscard]] QString maxLabel(const Flight &flight) const;
    [[nodiscard]] QRectF maxLabelBox(const QRectF &area, double x, const QFont &font) const;
    // The nearest track record: its place in the track, or among the valid
    // records; -1 for none.
    [[nodiscard]] long nearestTrackIndex(const QPoint &viewPoint) const;
    [[nodiscard]] long nearestRecord(const QPoint &viewPoint) const;
    const LogModel *m_model = nullptr;
    PlotDrawing *m_drawing; // the chart's: the track and the spikes
    bool m_printStyle = false;
    long m_maxLineFlight = -1;
    Marks m_marks;
};

#endif
