// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlightChart.h"

#include "Decimation.h"
#include "Digits.h"
#include "FlightShading.h"
#include "LogModel.h"
#include "PlotDrawing.h"
#include "ReadoutBox.h"
#include "TextFormat.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QWheelEvent>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace {

// Pixels a hover or a click looks around the pointer for a record; farther
// off there is none, so that a click in an empty place marks nothing.
constexpr double snapPixels = 20;

const QColor markColour(0x2e, 0x7d, 0x32);
const QColor launchColour(0x6a, 0x3d, 0x9a);
const QColor raiseColour(0xd3, 0x54, 0x00);
// Room around a log's records, and around its heights.
constexpr FrameRoom logRoom {0.02, 30};
constexpr FrameRoom heightRoom {0.05, 5};

} // namespace

FlightChart::FlightChart(QWidget *parent)
    : ZoomChart(parent)
    , m_drawing(new PlotDrawing(chart()))
{
    QChart *chart = this->chart();
    chart->legend()->hide();
    // The view paints the background, the flights' shading with it.
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    timeAxis()->setTitleText(tr("time (h:mm:ss)"));
    altitudeAxis()->setTitleText(tr("altitude (m)"));
    // Qt Charts maps values to the plot through a series: an empty one on
    // both axes carries the mapping for the clicks and the overlays.
    auto *mapping = new QLineSeries;
    chart->addSeries(mapping);
    mapping->attachAxis(timeAxis());
    mapping->attachAxis(altitudeAxis());
    connect(chart, &QChart::plotAreaChanged, this, [this] { m_drawing->plotAreaChanged(); });
}

FlightChart::~FlightChart() = default;

void FlightChart::setModel(const LogModel *model)
{
    m_model = model;
    m_marks.setModel(model);
    fit();
}

void FlightChart::showEverything()
{
    if (!m_model || m_model->recordCount() == 0) {
        fit();
        return;
    }
    const QRectF everything = widestRange();
    setRange(everything.left(), everything.right(), everything.top(), everything.bottom());
}

void FlightChart::takeInHeld(double &x0, double &x1, double &y0, double &y1) const
{
    // A quiet line's held record and the flights it starts or ends are
    // drawn before any record decides them: they are in the frame too,
    // though after a step back of the clock they lie far from the rest.
    const LogModel::Provisional *held = m_model->provisional();
    if (!held)
        return;
    x0 = std::min<double>(x0, held->record.seconds);
    x1 = std::max<double>(x1, held->record.seconds);
    y0 = std::min(y0, held->record.tenths / 10.0);
    y1 = std::max(y1, held->record.tenths / 10.0);
    for (const Flight &flight : held->flights) {
        x0 = std::min<double>(x0, double(flight.startClock()));
        x1 = std::max<double>(x1, double(flight.endClock()));
    }
}

QRectF FlightChart::widestRange() const
{
    if (!m_model || (m_model->recordCount() == 0 && !m_model->provisional()))
        return {QPointF(0, -10), QPointF(3600, 10)};
    double x0 = std::numeric_limits<double>::max(), x1 = std::numeric_limits<double>::lowest();
    double y0 = x0, y1 = x1;
    for (const Series *series : {&m_model->track(), &m_model->spikes()}) {
        if (series->size() == 0)
            continue;
        x0 = std::min<double>(x0, series->earliest());
        x1 = std::max<double>(x1, series->latest());
        TimeIndex::Pair extremes {0, 0};
        if (series->byTime().range(0, std::numeric_limits<std::uint64_t>::max(), extremes)) {
            y0 = std::min(y0, extremes.first / 10.0);
            y1 = std::max(y1, extremes.second / 10.0);
        }
    }
    takeInHeld(x0, x1, y0, y1);
    return framed(x0, x1, y0, y1, logRoom, heightRoom);
}

void FlightChart::fit()
{
    if (!m_model || (m_model->recordCount() == 0 && !m_model->provisional())) {
        setRange(0, 3600, -10, 10);
        return;
    }
    double x0 = std::numeric_limits<double>::max(), x1 = std::numeric_limits<double>::lowest();
    double y0 = x0, y1 = x1;
    // The track if there is one, else whatever there is.
    const Series &series = m_model->track().size() > 0 ? m_model->track() : m_model->spikes();
    if (series.size() > 0) {
        x0 = series.earliest();
        x1 = series.latest();
        TimeIndex::Pair extremes {0, 0};
        series.byTime().range(0, std::numeric_limits<std::uint64_t>::max(), extremes);
        y0 = extremes.first / 10.0;
        y1 = extremes.second / 10.0;
    }
    takeInHeld(x0, x1, y0, y1);
    const QRectF shown = framed(x0, x1, y0, y1, logRoom, heightRoom);
    setRange(shown.left(), shown.right(), shown.top(), shown.bottom());
}

void FlightChart::showFlight(std::size_t flight)
{
    if (!m_model || flight >= m_model->flights().size())
        return;
    const Flight &f = m_model->flights()[flight];
    const QRectF shown
        = framed(f.startClock(), f.endClock(), f.groundTenths / 10.0, f.maxTenths / 10.0, {0.1, 30}, {0.1, 5});
    setRange(shown.left(), shown.right(), shown.top(), shown.bottom());
}

void FlightChart::appended()
{
    // Records placed stay where they are: the marks too.
    if (userMoved())
        redraw();
    else
        fit();
}

void FlightChart::modelChanged()
{
    const QStringList cleared = m_marks.modelChanged();
    redraw();
    emit marksChanged(m_marks.readout());
    if (!cleared.isEmpty())
        emit notice(cleared.size() == 1 ? tr("Mark %1 cleared: its record is now a spike").arg(cleared.first())
                                        : tr("Marks A and B cleared: their records are now spikes"));
}

void FlightChart::replot()
{
    m_drawing->setPlot(m_model ? plotOf(*m_model, range().left(), range().right(), plotColumns()) : Plot {}, range());
}

void FlightChart::setPrintStyle(bool print)
{
    m_printStyle = print;
    m_drawing->setSquareSpikes(print);
    viewport()->update();
}

void FlightChart::setMaxLine(long flight)
{
    m_maxLineFlight = flight;
    viewport()->update();
}

long FlightChart::nearestRecord(const QPoint &viewPoint) const
{
    const long i = nearestTrackIndex(viewPoint);
    return i < 0 ? -1 : long(m_model->validIndexOfTrack(std::size_t(i)));
}

long FlightChart::nearestTrackIndex(const QPoint &viewPoint) const
{
    if (!m_model)
        return -1;
    const QRectF area = chart()->plotArea();
    const double xScale = area.width() / range().width();
    const double yScale = area.height() / range().height();
    const QPointF value = valueAt(viewPoint);
    const long i = nearestTrackRecord(*m_model, value.x(), value.y(), xScale, yScale, snapPixels / xScale);
    if (i < 0)
        return -1;
    const ViewRecord &r = m_model->track().at(std::size_t(i));
    const double dx = (r.seconds - value.x()) * xScale, dy = (r.tenths / 10.0 - value.y()) * yScale;
    return dx * dx + dy * dy <= snapPixels * snapPixels ? i : -1;
}

QString FlightChart::timeLabel(double seconds) const
{
    if (m_model && m_model->passedMidnight() && seconds >= daySeconds)
        seconds = std::fmod(seconds, double(daySeconds));
    return clockTime(seconds);
}

void FlightChart::hoverAt(const QPoint &viewPoint)
{
    if (!m_model)
        return;
    const long i = nearestTrackIndex(viewPoint);
    if (i >= 0) {
        const ViewRecord &r = m_model->track().at(std::size_t(i));
        emit hovered(tr("%1  %2 m").arg(clockTime(r.stamp()), QString::number(r.tenths / 10.0, 'f', 1)));
    } else {
        // Over empty space the last record's text would mislead.
        emit hovered(QString());
    }
}

void FlightChart::clickAt(const QPoint &viewPoint, Qt::KeyboardModifiers modifiers, bool focusClick)
{
    // A click: mark A, or with shift mark B, on the nearest record; the
    // click that brought the chart the keyboard marks nothing.
    if (focusClick)
        return;
    const long record = nearestRecord(viewPoint);
    if (record >= 0) {
        m_marks.click((modifiers & Qt::ShiftModifier) ? 1 : 0, record);
        marksMoved();
    }
}

void FlightChart::doubleClicked()
{
    // Its first click set a mark: a double click means Fit, not that.
    m_marks.undoClick();
    marksMoved();
}

void FlightChart::setMark(int which, long validIndex)
{
    m_marks.set(which, validIndex);
    marksMoved();
}

void FlightChart::clearMarks()
{
    m_marks.clear();
    marksMoved();
}

void FlightChart::marksMoved()
{
    viewport()->update();
    emit marksChanged(m_marks.readout());
}

void FlightChart::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->fillRect(rect, Qt::white);
    if (!m_model)
        return;
    const auto &found = m_model->flights();
    FlightShading::Spans flights(found.size());
    std::transform(found.begin(), found.end(), flights.begin(),
        [](const Flight &flight) { return std::pair<double, double>(flight.startClock(), flight.endClock()); });
    // A log read live shows a flight in the air before it is over.
    bool provisional = false;
    const auto shown = m_model->flightsShownAfter(provisional);
    std::transform(shown.begin(), shown.end(), std::back_inserter(flights),
        [](const Flight *flight) { return std::pair<double, double>(flight->startClock(), flight->endClock()); });
    FlightShading::paint(*painter, frame(), flights, m_printStyle);
    FlightShading::Spans lift, dt;
    for (const LogModel::PhaseSpan &span : m_model->phaseSpans())
        (span.kind == PhaseKind::Lift ? lift : dt).emplace_back(span.from, span.to);
    FlightShading::paintPhases(*painter, frame(), lift, dt, m_printStyle);
}

ChartFrame FlightChart::frame() const
{
    QChart *plot = chart();
    return {plot, plot->mapToScene(plot->plotArea()).boundingRect(), range()};
}

void FlightChart::drawReadout(QPainter *painter, const ChartFrame &frame) const
{
    ReadoutBox::Avoid avoid;
    for (int which = 0; which < 2; ++which)
        if (const ViewRecord *mark = m_marks.record(which))
            avoid.lineSeconds.push_back(mark->seconds);
    if (const Flight *flight = maxLineFlight()) {
        const double seconds = double(flight->startClock()) + flight->roundMaxSeconds;
        avoid.lineSeconds.push_back(seconds);
        QFont bold = painter->font();
        bold.setBold(true);
        avoid.box = maxLabelBox(frame.area, frame.x(seconds), bold);
    }
    ReadoutBox::paint(*painter, frame, m_marks.readoutLines(), m_drawing->plot(), avoid, markColour);
}

void FlightChart::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    if (!m_model)
        return;
    const ChartFrame here = frame();
    const QRectF &area = here.area;
    painter->save();
    painter->setClipRect(area);
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_model->recordCount() == 0) {
        painter->setPen(Qt::darkGray);
        painter->drawText(area, Qt::AlignCenter, tr("no valid record in this log"));
    }
    for (int which = 0; which < 2; ++which) {
        const ViewRecord *mark = m_marks.record(which);
        if (!mark)
            continue;
        const ViewRecord &r = *mark;
        const QPointF at = chart()->mapToScene(chart()->mapToPosition(QPointF(r.seconds, r.tenths / 10.0)));
        painter->setPen(QPen(markColour, 1, Qt::DashLine));
        painter->drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
        painter->setPen(QPen(markColour, 2));
        painter->setBrush(Qt::white);
        painter->drawEllipse(at, 5, 5);
        QFont font = painter->font();
        font.setBold(true);
        painter->setFont(font);
        painter->drawText(QPointF(at.x() + 6, area.top() + 14), which == 0 ? QStringLiteral("A") : QStringLiteral("B"));
    }
    // The record a quiet line holds back, drawn hollow with a word, until
    // a record decides whether it is a spike.
    if (const LogModel::Provisional *held = m_model->provisional()) {
        const QPointF at
            = chart()->mapToScene(chart()->mapToPosition(QPointF(held->record.seconds, held->record.tenths / 10.0)));
        painter->setPen(QPen(PlotDrawing::trackColour(), 1.5, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(at, 5, 5);
        painter->setPen(Qt::darkGray);
        // Following a live log, the newest record is at the right edge:
        // the word goes to its left there, not off the plot.
        const QString word = tr("provisional");
        const double wide = QFontMetricsF(painter->font()).horizontalAdvance(word);
        const double x = at.x() + 8 + wide <= area.right() ? at.x() + 8 : at.x() - 8 - wide;
        painter->drawText(QPointF(x, at.y() - 8), word);
    }
    drawLaunchPeaks(painter, area);
    drawRaises(painter, area);
    drawMaxLine(painter, area);
    drawReadout(painter, here);
    painter->restore();
}

void FlightChart::drawLaunchPeaks(QPainter *painter, const QRectF &area) const
{
    if (m_model->rules().launchSeconds == 0)
        return;
    // Each flight's launch peak, a small triangle pointing down onto it, on
    // paper too. A pass over the flights, as the shading makes: a step back
    // of the clock leaves them in no order of time.
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(m_printStyle ? QBrush(Qt::white) : QBrush(launchColour));
    int drawn = 0;
    for (const Flight &each : m_model->flights()) {
        const Flight *flight = &each;
        // On the continued clock, as the axis runs: past midnight too.
        const double seconds = flight->launchAtClock();
        if (!flight->hasLaunch || seconds < range().left() || seconds > range().right())
            continue;
        const QPointF at = chart()->mapToScene(chart()->mapToPosition(QPointF(seconds, flight->launchTenths / 10.0)));
        if (!area.contains(at))
            continue;
        const QPointF corners[3] = {at + QPointF(0, -3), at + QPointF(-5, -12), at + QPointF(5, -12)};
        painter->drawPolygon(corners, 3);
        // As many as the plot has room for: beyond, they would be a smear.
        if (++drawn > plotColumns() / 4)
            break;
    }
}

void FlightChart::drawRaises(QPainter *painter, const QRectF &area) const
{
    // Each raise of a signature, a short upright tick over its top: small,
    // since a jury counts them and a flier only glances at them. A pass
    // over them all, as over the launch peaks: a step back of the clock
    // leaves them in no order of time.
    const std::vector<RaiseCounter::Raise> &raises = m_model->raises();
    if (raises.empty())
        return;
    painter->setPen(QPen(m_printStyle ? QColor(Qt::black) : raiseColour, 2));
    int drawn = 0;
    for (const RaiseCounter::Raise &raise : raises) {
        if (raise.clock < range().left() || raise.clock > range().right())
            continue;
        const QPointF at = chart()->mapToScene(chart()->mapToPosition(QPointF(raise.clock, raise.tenths / 10.0)));
        if (!area.contains(at))
            continue;
        painter->drawLine(at + QPointF(0, -4), at + QPointF(0, -14));
        if (++drawn > plotColumns() / 2)
            break;
    }
}

const Flight *FlightChart::maxLineFlight() const
{
    if (m_maxLineFlight < 0 || std::size_t(m_maxLineFlight) >= m_model->flights().size()
        || m_model->rules().roundMaxSeconds == 0)
        return nullptr;
    return &m_model->flights()[std::size_t(m_maxLineFlight)];
}

void FlightChart::drawMaxLine(QPainter *painter, const QRectF &area) const
{
    const Flight *maxed = maxLineFlight();
    if (!maxed)
        return;
    const Flight &flight = *maxed;
    const double seconds = double(flight.startClock()) + flight.roundMaxSeconds;
    const double x = chart()->mapToScene(chart()->mapToPosition(QPointF(seconds, 0))).x();
    if (x < area.left() || x > area.right())
        return;
    painter->setPen(QPen(Qt::black, 1.2, Qt::DashDotLine));
    painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    QFont font = painter->font();
    font.setBold(true);
    painter->setFont(font);
    const QRectF box = maxLabelBox(area, x, font);
    painter->fillRect(box, Qt::white);
    painter->drawText(box, Qt::AlignCenter, maxLabel(flight));
}

QString FlightChart::maxLabel(const Flight &flight) const
{
    QString label = tr("max %1").arg(QString::fromLatin1(textDuration(flight.roundMaxSeconds)));
    if (flight.hasHeightAtMax())
        label += tr(": %1 m").arg(QString::number(flight.heightAtMaxTenths() / 10.0, 'f', 1));
    return label;
}

QRectF FlightChart::maxLabelBox(const QRectF &area, double x, const QFont &font) const
{
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(maxLabel(*maxLineFlight()));
    // Left of the line when the right has no room.
    const double left = x + 4 + width <= area.right() ? x + 4 : x - 4 - width;
    return {left - 2, area.bottom() - metrics.height() - 8, width + 4, metrics.height()};
}
