// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlightChart.h"

#include "Decimation.h"
#include "Digits.h"
#include "LogModel.h"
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
#include <QtCharts/QScatterSeries>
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

const QColor trackColour(0x1f, 0x6f, 0xb2);
const QColor spikeColour(0xc0, 0x39, 0x2b);
// A flight's shade: amber at three eighths, laid on white beforehand, so
// that it is drawn opaque: (c × a + 255 × (255 − a)) / 255.
constexpr int onWhite(int component, int alpha)
{
    return (component * alpha + 255 * (255 - alpha)) / 255;
}
const QColor shadeOnWhite(onWhite(0xf2, 0x60), onWhite(0xc1, 0x60), onWhite(0x4e, 0x60));
const QColor markColour(0x2e, 0x7d, 0x32);
const QColor launchColour(0x6a, 0x3d, 0x9a);

// A signed difference: "+25.0", "-10.0", "0.0".
QString signedTenths(int tenths)
{
    return (tenths > 0 ? QStringLiteral("+") : QString()) + QString::number(tenths / 10.0, 'f', 1);
}

} // namespace

FlightChart::FlightChart(QWidget *parent)
    : ZoomChart(parent)
    , m_spikes(new QScatterSeries)
{
    QChart *chart = this->chart();
    chart->legend()->hide();
    // The view paints the background, the flights' shading with it.
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    timeAxis()->setTitleText(tr("time (h:mm:ss)"));
    altitudeAxis()->setTitleText(tr("altitude (m)"));
    m_spikes->setMarkerSize(6);
    m_spikes->setColor(spikeColour);
    m_spikes->setBorderColor(spikeColour);
    m_spikes->setName(tr("spikes"));
    chart->addSeries(m_spikes);
    m_spikes->attachAxis(timeAxis());
    m_spikes->attachAxis(altitudeAxis());
}

FlightChart::~FlightChart() = default;

void FlightChart::setModel(const LogModel *model)
{
    m_model = model;
    m_marks[0] = m_marks[1] = -1;
    findMarks();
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

QRectF FlightChart::widestRange() const
{
    if (!m_model || m_model->recordCount() == 0)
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
    const double dx = std::max((x1 - x0) * 0.02, 30.0);
    const double dy = std::max((y1 - y0) * 0.05, 5.0);
    return {QPointF(x0 - dx, y0 - dy), QPointF(x1 + dx, y1 + dy)};
}

void FlightChart::fit()
{
    if (!m_model || m_model->recordCount() == 0) {
        setRange(0, 3600, -10, 10);
        return;
    }
    // The track if there is one, else whatever there is.
    const Series &series = m_model->track().size() > 0 ? m_model->track() : m_model->spikes();
    const double x0 = series.earliest(), x1 = series.latest();
    TimeIndex::Pair extremes {0, 0};
    series.byTime().range(0, std::numeric_limits<std::uint64_t>::max(), extremes);
    double y0 = extremes.first / 10.0, y1 = extremes.second / 10.0;
    const double dx = std::max((x1 - x0) * 0.02, 30.0);
    const double dy = std::max((y1 - y0) * 0.05, 5.0);
    setRange(x0 - dx, x1 + dx, y0 - dy, y1 + dy);
}

void FlightChart::showFlight(std::size_t flight)
{
    if (!m_model || flight >= m_model->flights().size())
        return;
    const Flight &f = m_model->flights()[flight];
    const double margin = std::max((f.endSeconds - f.startSeconds) * 0.1, 30.0);
    const double y0 = f.groundTenths / 10.0, y1 = f.maxTenths / 10.0;
    const double dy = std::max((y1 - y0) * 0.1, 5.0);
    setRange(f.startSeconds - margin, f.endSeconds + margin, y0 - dy, y1 + dy);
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
    findMarks();
    QStringList cleared;
    for (int which = 0; which < 2; ++which) {
        if (m_marks[which] >= 0 && !markRecord(which)) {
            m_marks[which] = -1;
            cleared << (which == 0 ? QStringLiteral("A") : QStringLiteral("B"));
        }
    }
    // A double click must not bring back a mark from before the change.
    m_lastClickMark = -1;
    redraw();
    emit marksChanged(markReadout());
    if (!cleared.isEmpty())
        emit notice(cleared.size() == 1 ? tr("Mark %1 cleared: its record is now a spike").arg(cleared.first())
                                        : tr("Marks A and B cleared: their records are now spikes"));
}

// Once per change of a mark or of the model, not per paint: finding a
// record's place in the track is a pass over the spike bits.
void FlightChart::findMarks()
{
    for (int which = 0; which < 2; ++which)
        m_markTrack[which]
            = m_model && m_marks[which] >= 0 ? m_model->trackIndexOfValid(std::size_t(m_marks[which])) : -1;
    m_readout = measure();
}

const ViewRecord *FlightChart::markRecord(int which) const
{
    return m_markTrack[which] < 0 ? nullptr : &m_model->track().at(std::size_t(m_markTrack[which]));
}

void FlightChart::replot()
{
    if (!m_model) {
        for (QLineSeries *line : m_lines)
            line->clear();
        m_spikes->clear();
        m_plot = {};
        return;
    }
    m_plot = plotOf(*m_model, range().left(), range().right(), plotColumns());
    const Plot &plot = m_plot;
    while (m_lines.size() < plot.lines.size()) {
        auto *line = new QLineSeries;
        // A pixel wide: a wider pen takes Qt's general stroker, which made a
        // redraw of 5 million records 137 ms against 65 ms.
        line->setPen(QPen(trackColour, 1));
        chart()->addSeries(line);
        line->attachAxis(timeAxis());
        line->attachAxis(altitudeAxis());
        m_lines.push_back(line);
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i < plot.lines.size())
            setPoints(m_lines[i], plot.lines[i]);
        else if (m_lines[i]->count() > 0)
            m_lines[i]->clear();
    }
    setPoints(m_spikes, plot.spikes);
}

void FlightChart::setPrintStyle(bool print)
{
    m_printStyle = print;
    m_spikes->setMarkerShape(print ? QScatterSeries::MarkerShapeRectangle : QScatterSeries::MarkerShapeCircle);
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

void FlightChart::hoverAt(const QPoint &viewPoint)
{
    if (!m_model)
        return;
    const long i = nearestTrackIndex(viewPoint);
    if (i >= 0) {
        const ViewRecord &r = m_model->track().at(std::size_t(i));
        emit hovered(tr("%1  %2 m").arg(clockTime(r.seconds), QString::number(r.tenths / 10.0, 'f', 1)));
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
        const int which = (modifiers & Qt::ShiftModifier) ? 1 : 0;
        m_lastClickMark = which;
        m_lastClickWas = m_marks[which];
        setMark(which, record);
    }
}

void FlightChart::doubleClicked()
{
    // Its first click set a mark: a double click means Fit, not that.
    if (m_lastClickMark >= 0)
        setMark(m_lastClickMark, m_lastClickWas);
    m_lastClickMark = -1;
}

void FlightChart::setMark(int which, long validIndex)
{
    m_marks[which] = validIndex;
    findMarks();
    viewport()->update();
    emit marksChanged(markReadout());
}

void FlightChart::clearMarks()
{
    m_marks[0] = m_marks[1] = -1;
    findMarks();
    m_lastClickMark = -1;
    viewport()->update();
    emit marksChanged(markReadout());
}

QStringList FlightChart::readoutLines() const
{
    return m_readout;
}

long long FlightChart::daysBetweenMarks(int first) const
{
    const Series &track = m_model->track();
    const std::size_t from = track.pieceOf(std::size_t(m_markTrack[first]));
    const std::size_t to = track.pieceOf(std::size_t(m_markTrack[1 - first]));
    long long days = 0;
    for (std::size_t piece = from + 1; piece <= to; ++piece) {
        const long long before = track.at(track.pieceStart(piece) - 1).seconds;
        const long long after = track.at(track.pieceStart(piece)).seconds;
        const long long gap = after + 86400 - before;
        if (!(before >= 23LL * 3600 && after < 3600 && gap >= 0 && gap <= 60))
            return -1;
        ++days;
    }
    return days;
}

QStringList FlightChart::measure() const
{
    QStringList lines;
    const ViewRecord *marks[2] = {markRecord(0), markRecord(1)};
    for (int which = 0; which < 2; ++which)
        if (marks[which])
            lines << tr("%1  %2  %3 m")
                         .arg(which == 0 ? QStringLiteral("A") : QStringLiteral("B"), clockTime(marks[which]->seconds),
                             QString::number(marks[which]->tenths / 10.0, 'f', 1));
    if (!marks[0] || !marks[1])
        return lines;
    // Earlier to later in the log, whichever mark is which: a climb is
    // positive. The clock may step back between them: past midnight, the
    // logger's day begins again; anywhere else it was reset, and no time
    // between them can be known.
    const int first = m_markTrack[0] <= m_markTrack[1] ? 0 : 1;
    const ViewRecord *a = marks[first], *b = marks[1 - first];
    const long long days = daysBetweenMarks(first);
    const int tenths = b->tenths - a->tenths;
    if (days < 0) {
        lines << tr("Δh %1 m   the clock was reset between the marks").arg(signedTenths(tenths));
        return lines;
    }
    const auto seconds = std::uint32_t(b->seconds + days * 86400 - a->seconds);
    QString rate = QStringLiteral("-");
    if (seconds != 0) {
        // Never "-0.00": a rate that rounds to nothing has no sign.
        const double perSecond = std::round(tenths / 10.0 / seconds * 100) / 100;
        rate = QString::number(perSecond == 0 ? 0.0 : perSecond, 'f', 2) + tr(" m/s");
    }
    lines << tr("Δt %1   Δh %2 m   %3").arg(QString::fromLatin1(textDuration(seconds)), signedTenths(tenths), rate);
    return lines;
}

QString FlightChart::markReadout() const
{
    return readoutLines().join(QLatin1Char('\n'));
}

void FlightChart::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->fillRect(rect, Qt::white);
    if (!m_model)
        return;
    const QRectF area = chart()->mapToScene(chart()->plotArea()).boundingRect();
    // Thousands of flights merge into at most a rectangle a pixel column,
    // filled at once: one blend, however many flights.
    std::vector<std::pair<double, double>> spans;
    const double scale = area.width() / range().width();
    const auto shade = [&](const Flight &flight) {
        if (flight.endSeconds < range().left() || flight.startSeconds > range().right())
            return;
        const double from = area.left() + (flight.startSeconds - range().left()) * scale;
        const double to = area.left() + (flight.endSeconds - range().left()) * scale;
        // At least a pixel, so that a short flight far out still shows.
        spans.emplace_back(std::floor(from), std::max(std::ceil(to), std::floor(from) + 1));
    };
    for (const Flight &flight : m_model->flights())
        shade(flight);
    // A log read live shows a flight in the air before it is over.
    bool provisional = false;
    if (const Flight *inAir = m_model->lastFlightShown(provisional))
        shade(*inAir);
    std::sort(spans.begin(), spans.end());
    std::vector<QRectF> merged;
    for (std::size_t i = 0; i < spans.size();) {
        double from = spans[i].first, to = spans[i].second;
        for (++i; i < spans.size() && spans[i].first <= to; ++i)
            to = std::max(to, spans[i].second);
        merged.emplace_back(QPointF(from, area.top()), QPointF(to, area.bottom()));
    }
    painter->save();
    painter->setClipRect(area);
    if (m_printStyle) {
        QPainterPath shading;
        for (const QRectF &span : merged)
            shading.addRect(span);
        painter->fillPath(shading, QBrush(QColor(0x90, 0x90, 0x90), Qt::BDiagPattern));
        painter->setPen(QPen(QColor(0x70, 0x70, 0x70), 0.8));
        painter->drawPath(shading);
    } else {
        // Under the grid and the curves, on white: opaque, the tint mixed
        // with white beforehand, and whole pixels without antialiasing.
        // One translucent antialiased path of 200 flights cost a redraw of
        // days 200 about 400 ms; rectangles filled so, a few.
        painter->setRenderHint(QPainter::Antialiasing, false);
        for (const QRectF &span : merged)
            painter->fillRect(span, shadeOnWhite);
    }
    painter->restore();
}

// The readout box, in the plot's top right corner, so that a picture
// exported carries the measurement with it.
void FlightChart::drawReadout(QPainter *painter, const QRectF &area) const
{
    const QStringList lines = readoutLines();
    if (lines.isEmpty())
        return;
    QFont font = painter->font();
    font.setBold(false);
    painter->setFont(font);
    const QFontMetricsF metrics(font);
    double width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const double pad = 6, lineHeight = metrics.lineSpacing();
    QRectF box(area.right() - width - 2 * pad - 8, area.top() + 8, width + 2 * pad,
        lineHeight * double(lines.size()) + 2 * pad);
    // The box must not hide what it measures, nor the curve: it goes where
    // no mark stands and no point is drawn, along the top and then the
    // bottom, from the right; else in the right corner, or the left one
    // when a mark stands under the right one and none under the left.
    std::vector<double> lineTimes;
    for (int which = 0; which < 2; ++which)
        if (const ViewRecord *mark = markRecord(which))
            lineTimes.push_back(mark->seconds);
    QRectF maxLabelAt;
    if (const Flight *flight = maxLineFlight()) {
        const double seconds = double(flight->startSeconds) + flight->roundMaxSeconds;
        lineTimes.push_back(seconds);
        QFont bold = font;
        bold.setBold(true);
        maxLabelAt = maxLabelBox(area, chart()->mapToScene(chart()->mapToPosition(QPointF(seconds, 0))).x(), bold);
    }
    // The marks' lines and the maximum's, with its label beside it.
    const auto covers = [this, &lineTimes](double left, double right) {
        for (const double seconds : lineTimes) {
            const double x = chart()->mapToScene(chart()->mapToPosition(QPointF(seconds, 0))).x();
            if (x >= left - 12 && x <= right + 12)
                return true;
        }
        return false;
    };
    const auto hides = [this](const QRectF &place) {
        // In the chart's values: a pass over the points drawn, as many as
        // the plot has columns, for each place tried.
        const QPointF a = chart()->mapToValue(chart()->mapFromScene(place.topLeft()));
        const QPointF b = chart()->mapToValue(chart()->mapFromScene(place.bottomRight()));
        const QRectF values = QRectF(a, b).normalized();
        const auto inside = [&values](const QPointF &p) { return values.contains(p); };
        for (const auto &line : m_plot.lines)
            if (std::any_of(line.begin(), line.end(), inside))
                return true;
        return std::any_of(m_plot.spikes.begin(), m_plot.spikes.end(), inside);
    };
    const double step = std::max(box.width() / 2, 20.0);
    bool placed = false;
    for (const double top : {area.top() + 8, area.bottom() - box.height() - 8}) {
        for (double left = area.right() - box.width() - 8; !placed && left >= area.left() + 8; left -= step) {
            const QRectF place(QPointF(left, top), box.size());
            if (!covers(place.left(), place.right()) && !hides(place) && !place.intersects(maxLabelAt)) {
                box = place;
                placed = true;
            }
        }
    }
    const double leftX = area.left() + 8;
    if (!placed && covers(box.left(), box.right()) && !covers(leftX, leftX + box.width()))
        box.moveLeft(leftX);
    painter->setPen(QPen(markColour, 1));
    painter->setBrush(QColor(255, 255, 255, 230));
    painter->drawRoundedRect(box, 4, 4);
    painter->setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter->drawText(QPointF(box.left() + pad, box.top() + pad + metrics.ascent() + lineHeight * i), lines.at(i));
}

void FlightChart::drawForeground(QPainter *painter, const QRectF &rect)
{
    QChartView::drawForeground(painter, rect);
    if (!m_model)
        return;
    const QRectF area = chart()->mapToScene(chart()->plotArea()).boundingRect();
    painter->save();
    painter->setClipRect(area);
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_model->recordCount() == 0) {
        painter->setPen(Qt::darkGray);
        painter->drawText(area, Qt::AlignCenter, tr("no valid record in this log"));
    }
    for (int which = 0; which < 2; ++which) {
        const ViewRecord *mark = markRecord(which);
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
        painter->setPen(QPen(trackColour, 1.5, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(at, 5, 5);
        painter->setPen(Qt::darkGray);
        painter->drawText(at + QPointF(8, -8), tr("provisional"));
    }
    drawLaunchPeaks(painter, area);
    drawMaxLine(painter, area);
    drawReadout(painter, area);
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
        if (!flight->hasLaunch || flight->launchAtSeconds < range().left() || flight->launchAtSeconds > range().right())
            continue;
        const QPointF at = chart()->mapToScene(
            chart()->mapToPosition(QPointF(flight->launchAtSeconds, flight->launchTenths / 10.0)));
        if (!area.contains(at))
            continue;
        const QPointF corners[3] = {at + QPointF(0, -3), at + QPointF(-5, -12), at + QPointF(5, -12)};
        painter->drawPolygon(corners, 3);
        // As many as the plot has room for: beyond, they would be a smear.
        if (++drawn > plotColumns() / 4)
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
    const double seconds = double(flight.startSeconds) + flight.roundMaxSeconds;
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
    if (flight.maxed() == Flight::Maxed::Yes)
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
