// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef COMPARECHART_H
#define COMPARECHART_H

#include "Decimation.h"
#include "ZoomChart.h"

#include <QPen>
#include <vector>

class LogModel;

// One flight laid over the others: flight (an index) of model, named name
// in the legend, drawn with pen.
struct CompareCurve
{
    const LogModel *model = nullptr;
    std::size_t flight = 0;
    QString name;
    QPen pen;
};

// The pen of the i-th curve: colours that the common colour-vision
// deficiencies still tell apart, then the same dashed, then dotted.
QPen comparePen(std::size_t i);

// Flights laid over each other from their launch: x is the time since a
// flight's first airborne record, y its height above its own ground, from a
// minute before the launch to a minute after the last airborne record, as
// far as the clock does not step back. Each curve reads its log's track
// where it is kept and draws as much as the plot has columns. It zooms and
// pans as a ZoomChart; hovering names the nearest curve.
class CompareChart : public ZoomChart
{
    Q_OBJECT

public:
    // The margins shown before the launch and after the landing.
    static constexpr std::uint32_t marginSeconds = 60;

    explicit CompareChart(QWidget *parent = nullptr);
    ~CompareChart() override;

    // The models stay the caller's, and must outlive the curves. With
    // refit, the view frames them all; else it keeps its range.
    void setCurves(std::vector<CompareCurve> curves, bool refit);
    [[nodiscard]] std::size_t curveCount() const { return m_curves.size(); }
    [[nodiscard]] const CompareCurve &curve(std::size_t i) const { return m_curves[i].curve; }
    // The points drawn of curve i, as they are at present.
    [[nodiscard]] std::vector<QPointF> points(std::size_t i) const;

    // The round's maximum as a line across the curves, at that many seconds
    // from the launch; 0 for none. Kept across setCurves.
    void setMaxLine(std::uint32_t seconds);
    [[nodiscard]] std::uint32_t maxLine() const { return m_maxSeconds; }

    void fit() override;
    // What fit frames: every curve; zooming out stops there.
    [[nodiscard]] QRectF widestRange() const override;

signals:
    void hovered(const QString &text);

protected:
    [[nodiscard]] QString timeLabel(double seconds) const override { return minutesTime(seconds); }
    void replot() override;
    void hoverAt(const QPoint &viewPoint) override;

private:
    struct Drawn
    {
        CompareCurve curve;
        std::size_t from = 0; // the track records drawn, margins and all
        std::size_t to = 0;
        Shift shift;
        QLineSeries *series = nullptr;
    };
    std::vector<Drawn> m_curves;
    std::uint32_t m_maxSeconds = 0;
    QLineSeries *m_maxSeries = nullptr; // while there is a line
};

#endif
