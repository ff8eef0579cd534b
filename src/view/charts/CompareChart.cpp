// SPDX-License-Identifier: GPL-3.0-or-later

#include "CompareChart.h"

#include "ChartFrame.h"

#include "LogModel.h"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <limits>

namespace {

// Pixels a hover looks around the pointer for a record.
constexpr double snapPixels = 20;

} // namespace

QPen comparePen(std::size_t i)
{
    // Okabe and Ito's colours, the yellow last: it is faint on white.
    static const QColor colours[]
        = {QColor(0x00, 0x72, 0xb2), QColor(0xe6, 0x9f, 0x00), QColor(0x00, 0x9e, 0x73), QColor(0xd5, 0x5e, 0x00),
            QColor(0xcc, 0x79, 0xa7), QColor(0x56, 0xb4, 0xe9), QColor(0x00, 0x00, 0x00), QColor(0xf0, 0xe4, 0x42)};
    constexpr std::size_t n = std::size(colours);
    // A pixel wide: a wider pen takes Qt's general stroker, which made 20
    // dense flights redraw in 310 ms against 135 ms.
    return {colours[i % n], 1};
}

// The starting range of -60 to 300 s and 0 to 100 m equals what widestRange gives with no curves,
// so an empty chart and a fit of it look the same.
CompareChart::CompareChart(QWidget *parent)
    : ZoomChart(parent)
{
    timeAxis()->setTitleText(tr("time from the launch (m:ss)"));
    altitudeAxis()->setTitleText(tr("height above the ground (m)"));
    chart()->legend()->setAlignment(Qt::AlignTop);
    setRange(-double(marginSeconds), 300, 0, 100);
}

CompareChart::~CompareChart() = default;

void CompareChart::setCurves(std::vector<CompareCurve> curves, bool refit)
{
    // removeSeries hands the series back to the caller, so each one must be deleted here or it
    // would leak.
    for (Drawn &drawn : m_curves) {
        chart()->removeSeries(drawn.series);
        delete drawn.series;
    }
    m_curves.clear();
    m_curves.reserve(curves.size());
    for (CompareCurve &wanted : curves) {
        Drawn drawn;
        const Flight &flight = wanted.model->flights()[wanted.flight];
        std::tie(drawn.from, drawn.to) = flightWithMargins(*wanted.model, wanted.flight, marginSeconds);
        // The shift turns a record's clock and altitude into launch time and height: with a start
        // at 3700 s and ground at 1200 tenths, a record at 3725 s and 1500 tenths lands at 25 s
        // and 30 m.
        drawn.shift = Shift {double(flight.startClock()), flight.groundTenths};
        drawn.series = new QLineSeries;
        drawn.series->setName(wanted.name);
        drawn.series->setPen(wanted.pen);
        // A series must belong to the chart before it can be attached to the chart's axes.
        chart()->addSeries(drawn.series);
        drawn.series->attachAxis(timeAxis());
        drawn.series->attachAxis(altitudeAxis());
        // Moved last, since the model, name and pen are read from wanted above.
        drawn.curve = std::move(wanted);
        m_curves.push_back(std::move(drawn));
    }
    // The new series are still empty; replot gives them their points, so a redraw is needed even
    // when the range stays.
    if (refit)
        fit();
    else
        redraw();
}

// Reads back what replot last put in the series, so the result depends on the zoom and is not the
// log's full records. The index is not checked.
std::vector<QPointF> CompareChart::points(std::size_t i) const
{
    const QList<QPointF> shown = m_curves[i].series->points();
    return {shown.begin(), shown.end()};
}

void CompareChart::fit()
{
    // In this rectangle top is the lowest height and bottom the highest, as y grows upward in
    // chart values.
    const QRectF all = widestRange();
    setRange(all.left(), all.right(), all.top(), all.bottom());
}

QRectF CompareChart::widestRange() const
{
    if (m_curves.empty())
        return {QPointF(-double(marginSeconds), 0), QPointF(300, 100)};
    // The bounds start inverted, so that the first value compared replaces them.
    double x0 = std::numeric_limits<double>::max(), x1 = std::numeric_limits<double>::lowest();
    double y0 = x0, y1 = x1;
    for (const Drawn &drawn : m_curves) {
        const Series &track = drawn.curve.model->track();
        const Flight &flight = drawn.curve.model->flights()[drawn.curve.flight];
        // The airborne records lie between the ground and the flight's top;
        // only the margins' records are looked at, a minute on each side,
        // which a next launch may climb in.
        y0 = std::min(y0, 0.0);
        y1 = std::max(y1, flight.maxHeightTenths() / 10.0);
        // The airborne records are first up to but not including end, which leaves the two margins
        // as from..first and end..to.
        const auto [first, end] = drawn.curve.model->flightTrack(drawn.curve.flight);
        for (const auto &[from, to] : {std::pair(drawn.from, first), std::pair(end, drawn.to)})
            for (std::size_t i = from; i < to; ++i) {
                const double height = (track.at(i).tenths - drawn.shift.groundTenths) / 10.0;
                y0 = std::min(y0, height);
                y1 = std::max(y1, height);
            }
        // The slice's first and last records serve as its earliest and latest times, which holds
        // because a slice does not run across a step back of the clock. It must hold at least one
        // record.
        x0 = std::min(x0, track.at(drawn.from).seconds - drawn.shift.zero);
        x1 = std::max(x1, track.at(drawn.to - 1).seconds - drawn.shift.zero);
    }
    // The maximum's line shows, a flight that came down before it too.
    if (m_maxSeconds != 0)
        x1 = std::max(x1, double(m_maxSeconds) + 10);
    return framed(x0, x1, y0, y1, {0.02, 5}, {0.05, 2});
}

void CompareChart::setMaxLine(std::uint32_t seconds)
{
    if (seconds == m_maxSeconds)
        return;
    // Stored before the redraw, since replot places the line from it and widestRange widens to 10
    // s past it: a maximum of 600 makes the time reach at least 610.
    m_maxSeconds = seconds;
    if (m_maxSeries) {
        chart()->removeSeries(m_maxSeries);
        delete m_maxSeries;
        // Null tells replot that there is no line, which is how it stays after a change to 0.
        m_maxSeries = nullptr;
    }
    if (seconds != 0) {
        m_maxSeries = new QLineSeries;
        m_maxSeries->setName(tr("max %1 s").arg(seconds));
        m_maxSeries->setPen(QPen(Qt::black, 1, Qt::DashLine));
        chart()->addSeries(m_maxSeries);
        m_maxSeries->attachAxis(timeAxis());
        m_maxSeries->attachAxis(altitudeAxis());
    }
    redraw();
}

void CompareChart::replot()
{
    // From the bottom of the view to its top, whatever the zoom.
    if (m_maxSeries)
        setPoints(m_maxSeries, {QPointF(m_maxSeconds, range().top()), QPointF(m_maxSeconds, range().bottom())});
    const int columns = plotColumns();
    for (Drawn &drawn : m_curves)
        setPoints(drawn.series,
            plotOfSlice(drawn.curve.model->track(), drawn.from, drawn.to, drawn.shift, range().left(), range().right(),
                columns));
}

void CompareChart::hoverAt(const QPoint &viewPoint)
{
    const QRectF area = chart()->plotArea();
    // Pixels per second and per metre, so that distances in both directions compare on screen: 800
    // pixels over 400 s give 2, and the 20 pixel snap then searches 10 s to each side.
    const double xScale = area.width() / range().width();
    const double yScale = area.height() / range().height();
    const QPointF value = valueAt(viewPoint);
    const Drawn *nearest = nullptr;
    long record = -1;
    // Distances are compared squared, so the limit is 400; of two curves equally near, the later
    // one wins.
    double best = snapPixels * snapPixels;
    for (const Drawn &drawn : m_curves) {
        double distance = 0;
        const long i = nearestInSlice(drawn.curve.model->track(), drawn.from, drawn.to, drawn.shift, value.x(),
            value.y(), xScale, yScale, snapPixels / xScale, distance);
        if (i >= 0 && distance <= best) {
            best = distance;
            nearest = &drawn;
            record = i;
        }
    }
    if (!nearest) {
        emit hovered(QString());
        return;
    }
    // The record's index counts from the start of the whole track, not from the slice's first
    // record.
    const ViewRecord &r = nearest->curve.model->track().at(std::size_t(record));
    // All three texts go in through one arg call, so a curve name that contains something like %2
    // is not itself replaced.
    emit hovered(tr("%1   %2 from the launch   height %3 m")
                     .arg(nearest->curve.name, minutesTime(r.seconds - nearest->shift.zero),
                         QString::number((r.tenths - nearest->shift.groundTenths) / 10.0, 'f', 1)));
}
