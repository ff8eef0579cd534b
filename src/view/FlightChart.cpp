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

// A click moves less than this; a drag more.
constexpr int dragPixels = 4;
// Pixels a hover or a click looks around the pointer for a record; farther
// off there is none, so that a click in an empty place marks nothing.
constexpr double snapPixels = 20;

const QColor trackColour(0x1f, 0x6f, 0xb2);
const QColor spikeColour(0xc0, 0x39, 0x2b);
const QColor flightColour(0xf2, 0xc1, 0x4e, 0x60);
const QColor markColour(0x2e, 0x7d, 0x32);

QString hoursText(std::uint32_t seconds)
{
    return QString::fromLatin1(digitsOf(Hours(seconds)));
}

QString altitudeText(int tenths)
{
    return QString::fromLatin1(digitsOf(Altitude(tenths)));
}

// A step for labels about every minimumSeconds or more: whole seconds,
// minutes and hours that read well.
double niceStep(double minimumSeconds)
{
    static const double steps[]
        = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 432000};
    const auto *step
        = std::find_if(std::begin(steps), std::end(steps), [minimumSeconds](double s) { return s >= minimumSeconds; });
    return step != std::end(steps) ? *step : steps[std::size(steps) - 1];
}

// The decimals a label needs at this spacing of ticks: 0 for whole
// metres, 1 for tenths, the finest the log has.
int altitudeDecimals(double step)
{
    return step < 0.999 ? 1 : 0;
}

// A signed difference: "+25.0", "-10.0", "0.0".
QString signedTenths(int tenths)
{
    return (tenths > 0 ? QStringLiteral("+") : QString()) + QString::number(tenths / 10.0, 'f', 1);
}

double niceAltitudeStep(double minimum)
{
    const double magnitude = std::pow(10.0, std::floor(std::log10(std::max(minimum, 0.1))));
    const double multiples[] = {1.0, 2.0, 5.0, 10.0};
    const auto *m = std::find_if(
        std::begin(multiples), std::end(multiples), [&](double multiple) { return multiple * magnitude >= minimum; });
    return (m != std::end(multiples) ? *m : 10.0) * magnitude;
}

} // namespace

QString clockTime(double seconds)
{
    const auto s = static_cast<long long>(std::llround(seconds));
    const long long whole = s < 0 ? -s : s;
    return QStringLiteral("%1%2:%3:%4")
        .arg(s < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// The chart is made before the view: a view made without one makes its own,
// and lets go of it, undeleted, when given another.
FlightChart::FlightChart(QWidget *parent)
    : QChartView(new QChart, parent)
    , m_axisX(new QCategoryAxis)
    , m_axisY(new QValueAxis)
    , m_spikes(new QScatterSeries)
    , m_rubberBand(new QRubberBand(QRubberBand::Rectangle, this))
{
    QChart *chart = this->chart();
    chart->legend()->hide();
    // The view paints the background, the flights' shading with it.
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->addAxis(m_axisX, Qt::AlignBottom);
    chart->addAxis(m_axisY, Qt::AlignLeft);
    m_axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_axisX->setTitleText(tr("time (h:mm:ss)"));
    m_axisY->setTitleText(tr("altitude"));
    m_axisY->setLabelFormat(QStringLiteral("%.0f"));
    // An interval before dynamic ticks: Qt 5 lays out an interval of 0 as
    // labels without end.
    m_axisY->setTickInterval(10);
    m_axisY->setTickAnchor(0);
    m_axisY->setTickType(QValueAxis::TicksDynamic);
    m_spikes->setMarkerSize(6);
    m_spikes->setColor(spikeColour);
    m_spikes->setBorderColor(spikeColour);
    m_spikes->setName(tr("spikes"));
    chart->addSeries(m_spikes);
    m_spikes->attachAxis(m_axisX);
    m_spikes->attachAxis(m_axisY);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setDragMode(QGraphicsView::NoDrag);
    setRubberBand(QChartView::NoRubberBand);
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
    double x0 = std::numeric_limits<double>::max(), x1 = std::numeric_limits<double>::lowest();
    double y0 = x0, y1 = x1;
    for (const Series *series : {&m_model->track(), &m_model->spikes()}) {
        for (std::size_t p = 0; p < series->pieces(); ++p) {
            x0 = std::min<double>(x0, series->at(series->pieceStart(p)).seconds);
            x1 = std::max<double>(x1, series->at(series->pieceEnd(p) - 1).seconds);
        }
        TimeIndex::Pair extremes {0, 0};
        if (series->byTime().range(0, std::numeric_limits<std::uint64_t>::max(), extremes)) {
            y0 = std::min(y0, extremes.first / 10.0);
            y1 = std::max(y1, extremes.second / 10.0);
        }
    }
    // Times within a piece only rise, but a step back can put a later
    // piece's start before an earlier one's end: both ends are looked at.
    const double dx = std::max((x1 - x0) * 0.02, 30.0);
    const double dy = std::max((y1 - y0) * 0.05, 5.0);
    setRange(x0 - dx, x1 + dx, y0 - dy, y1 + dy);
}

void FlightChart::focusInEvent(QFocusEvent *event)
{
    m_focusClick = event->reason() == Qt::MouseFocusReason;
    QChartView::focusInEvent(event);
}

void FlightChart::fit()
{
    if (!m_model || m_model->recordCount() == 0) {
        setRange(0, 3600, -10, 10);
        return;
    }
    // The track if there is one, else whatever there is.
    const Series &series = m_model->track().size() > 0 ? m_model->track() : m_model->spikes();
    double x0 = 0, x1 = 0;
    for (std::size_t p = 0; p < series.pieces(); ++p) {
        const double first = series.at(series.pieceStart(p)).seconds;
        const double last = series.at(series.pieceEnd(p) - 1).seconds;
        x0 = p == 0 ? first : std::min(x0, first);
        x1 = p == 0 ? last : std::max(x1, last);
    }
    TimeIndex::Pair extremes {0, 0};
    series.byTime().range(0, std::numeric_limits<std::uint64_t>::max(), extremes);
    double y0 = extremes.first / 10.0, y1 = extremes.second / 10.0;
    const double dx = std::max((x1 - x0) * 0.02, 30.0);
    const double dy = std::max((y1 - y0) * 0.05, 5.0);
    setRange(x0 - dx, x1 + dx, y0 - dy, y1 + dy);
}

void FlightChart::setRange(double x0, double x1, double y0, double y1)
{
    // A second and a tenth are the finest the log has; stay well above.
    if (x1 - x0 < 2) {
        const double mid = (x0 + x1) / 2;
        x0 = mid - 1;
        x1 = mid + 1;
    }
    if (y1 - y0 < 0.5) {
        const double mid = (y0 + y1) / 2;
        y0 = mid - 0.25;
        y1 = mid + 0.25;
    }
    // The altitude axis lays out a label for every tick at once: with the
    // old spacing a new range could ask for thousands of them (a tenth over
    // the whole log), seconds of work. A spacing as wide as either range
    // first keeps the ticks few until redraw sets the right one.
    m_axisY->setTickInterval(std::max({m_range.height(), y1 - y0, m_axisY->tickInterval()}));
    m_range = QRectF(x0, y0, x1 - x0, y1 - y0);
    m_axisX->setRange(x0, x1);
    m_axisY->setRange(y0, y1);
    redraw();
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
    viewport()->update();
    emit marksChanged(markReadout()); // cppcheck-suppress shadowFunction
    if (!cleared.isEmpty())
        // cppcheck-suppress shadowFunction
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
}

const ViewRecord *FlightChart::markRecord(int which) const
{
    return m_markTrack[which] < 0 ? nullptr : &m_model->track().at(std::size_t(m_markTrack[which]));
}

int FlightChart::plotColumns() const
{
    return std::max(1, int(std::lround(chart()->plotArea().width())));
}

void FlightChart::redraw()
{
    updateTicks();
    if (!m_model) {
        for (QLineSeries *line : m_lines)
            line->clear();
        m_spikes->clear();
        viewport()->update();
        return;
    }
    const Plot plot = plotOf(*m_model, m_range.left(), m_range.right(), plotColumns());
    while (m_lines.size() < plot.lines.size()) {
        auto *line = new QLineSeries;
        line->setPen(QPen(trackColour, 1.5));
        chart()->addSeries(line);
        line->attachAxis(m_axisX);
        line->attachAxis(m_axisY);
        m_lines.push_back(line);
    }
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i < plot.lines.size()) {
            const auto &points = plot.lines[i];
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
            m_lines[i]->replace(QList<QPointF>(points.begin(), points.end()));
#else
            m_lines[i]->replace(QVector<QPointF>(points.begin(), points.end()));
#endif
        } else if (m_lines[i]->count() > 0) {
            m_lines[i]->clear();
        }
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    m_spikes->replace(QList<QPointF>(plot.spikes.begin(), plot.spikes.end()));
#else
    m_spikes->replace(QVector<QPointF>(plot.spikes.begin(), plot.spikes.end()));
#endif
    viewport()->update();
}

void FlightChart::setPrintStyle(bool print)
{
    m_printStyle = print;
    m_spikes->setMarkerShape(print ? QScatterSeries::MarkerShapeRectangle : QScatterSeries::MarkerShapeCircle);
    viewport()->update();
}

QStringList FlightChart::altitudeLabels() const
{
    QStringList labels;
    const double step = m_axisY->tickInterval();
    const int decimals = altitudeDecimals(step);
    for (double y = std::ceil(m_range.top() / step - 1e-9) * step; y <= m_range.bottom() + 1e-9; y += step)
        labels << QString::number(std::abs(y) < step / 2 ? 0.0 : y, 'f', decimals);
    return labels;
}

void FlightChart::updateTicks()
{
    const int width = plotColumns();
    const double step = niceStep(m_range.width() * 90.0 / std::max(width, 1));
    for (const QString &label : m_axisX->categoriesLabels())
        m_axisX->remove(label);
    m_axisX->setStartValue(m_range.left());
    for (double t = std::ceil(m_range.left() / step) * step; t <= m_range.right(); t += step)
        m_axisX->append(clockTime(t), t);
    const int height = std::max(1, int(chart()->plotArea().height()));
    const double altitudeStep = niceAltitudeStep(m_range.height() * 40.0 / height);
    m_axisY->setTickInterval(altitudeStep);
    // As many decimals as the spacing needs: zoomed onto the ground's noise
    // the ticks read 37.8, 37.9, 38.0, not 38 each.
    m_axisY->setLabelFormat(altitudeDecimals(altitudeStep) ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
}

void FlightChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    redraw();
}

QPointF FlightChart::valueAt(const QPoint &viewPoint) const
{
    return chart()->mapToValue(chart()->mapFromScene(mapToScene(viewPoint)));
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
    const double xScale = area.width() / m_range.width();
    const double yScale = area.height() / m_range.height();
    const QPointF value = valueAt(viewPoint);
    const long i = nearestTrackRecord(*m_model, value.x(), value.y(), xScale, yScale, snapPixels / xScale);
    if (i < 0)
        return -1;
    const ViewRecord &r = m_model->track().at(std::size_t(i));
    const double dx = (r.seconds - value.x()) * xScale, dy = (r.tenths / 10.0 - value.y()) * yScale;
    return dx * dx + dy * dy <= snapPixels * snapPixels ? i : -1;
}

void FlightChart::wheelEvent(QWheelEvent *event)
{
    // Some systems turn a wheel with Shift held into a sideways one.
    const QPoint delta = event->angleDelta();
    const double steps = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    const QPointF at = valueAt(event->position().toPoint());
    const double factor = std::pow(0.8, steps);
    if (event->modifiers() & Qt::ShiftModifier) {
        // Pans the altitudes: a notch up shows higher, a tenth of the view.
        const double dy = m_range.height() * 0.1 * steps;
        setRange(m_range.left(), m_range.right(), m_range.top() + dy, m_range.bottom() + dy);
    } else if (event->modifiers() & Qt::ControlModifier) {
        // Zooms the altitudes alone, around the one under the pointer.
        const double y = at.y();
        setRange(
            m_range.left(), m_range.right(), y - (y - m_range.top()) * factor, y + (m_range.bottom() - y) * factor);
    } else {
        // The time under the pointer stays under it.
        const double x = at.x();
        setRange(
            x - (x - m_range.left()) * factor, x + (m_range.right() - x) * factor, m_range.top(), m_range.bottom());
    }
    event->accept();
}

void FlightChart::mousePressEvent(QMouseEvent *event)
{
    // Only a left click that brought the focus is let go unmarked.
    if (event->button() != Qt::LeftButton)
        m_focusClick = false;
    if (event->button() == Qt::MiddleButton) {
        m_panning = true;
        m_panFrom = event->pos();
        setCursor(Qt::ClosedHandCursor);
    } else if (event->button() == Qt::LeftButton) {
        m_pressAt = event->pos();
        m_dragging = false;
    }
    event->accept();
}

void FlightChart::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        const QPointF from = valueAt(m_panFrom), to = valueAt(event->pos());
        m_panFrom = event->pos();
        const double dx = from.x() - to.x(), dy = from.y() - to.y();
        setRange(m_range.left() + dx, m_range.right() + dx, m_range.top() + dy, m_range.bottom() + dy);
    } else if (event->buttons() & Qt::LeftButton) {
        if (m_dragging || (event->pos() - m_pressAt).manhattanLength() > dragPixels) {
            m_dragging = true;
            m_rubberBand->setGeometry(QRect(m_pressAt, event->pos()).normalized());
            m_rubberBand->show();
        }
    }
    if (m_model) {
        const long i = nearestTrackIndex(event->pos());
        if (i >= 0) {
            const ViewRecord &r = m_model->track().at(std::size_t(i));
            emit hovered(
                tr("%1 (%2 h)   altitude %3").arg(clockTime(r.seconds), hoursText(r.seconds), altitudeText(r.tenths)));
        } else {
            // Over empty space the last record's text would mislead.
            emit hovered(QString());
        }
    }
    event->accept();
}

void FlightChart::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton && m_panning) {
        m_panning = false;
        unsetCursor();
    } else if (event->button() == Qt::LeftButton) {
        const bool focusClick = std::exchange(m_focusClick, false);
        if (m_afterDoubleClick) {
            // The release that ends a double click is no click of its own.
            m_afterDoubleClick = false;
        } else if (m_dragging) {
            m_rubberBand->hide();
            m_dragging = false;
            const QRect box = QRect(m_pressAt, event->pos()).normalized();
            const QPointF a = valueAt(box.topLeft()), b = valueAt(box.bottomRight());
            setRange(std::min(a.x(), b.x()), std::max(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.y(), b.y()));
        } else if (!focusClick) {
            // A click: mark A, or with shift mark B, on the nearest record;
            // the click that brought the chart the keyboard marks nothing.
            const long record = nearestRecord(event->pos());
            if (record >= 0) {
                const int which = (event->modifiers() & Qt::ShiftModifier) ? 1 : 0;
                m_lastClickMark = which;
                m_lastClickWas = m_marks[which];
                setMark(which, record);
            }
        }
    }
    event->accept();
}

void FlightChart::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Its first click set a mark: a double click means Fit, not that.
    if (m_lastClickMark >= 0)
        setMark(m_lastClickMark, m_lastClickWas);
    m_lastClickMark = -1;
    m_dragging = false;
    m_afterDoubleClick = true;
    fit();
    event->accept();
}

void FlightChart::keyPressEvent(QKeyEvent *event)
{
    const double dx = m_range.width() * 0.1, dy = m_range.height() * 0.1;
    switch (event->key()) {
    case Qt::Key_Left:
        setRange(m_range.left() - dx, m_range.right() - dx, m_range.top(), m_range.bottom());
        break;
    case Qt::Key_Right:
        setRange(m_range.left() + dx, m_range.right() + dx, m_range.top(), m_range.bottom());
        break;
    case Qt::Key_Up:
        setRange(m_range.left(), m_range.right(), m_range.top() + dy, m_range.bottom() + dy);
        break;
    case Qt::Key_Down:
        setRange(m_range.left(), m_range.right(), m_range.top() - dy, m_range.bottom() - dy);
        break;
    default:
        QChartView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void FlightChart::setMark(int which, long validIndex)
{
    m_marks[which] = validIndex;
    findMarks();
    viewport()->update();
    emit marksChanged(markReadout()); // cppcheck-suppress shadowFunction
}

void FlightChart::clearMarks()
{
    m_marks[0] = m_marks[1] = -1;
    findMarks();
    m_lastClickMark = -1;
    viewport()->update();
    emit marksChanged(markReadout()); // cppcheck-suppress shadowFunction
}

QStringList FlightChart::readoutLines() const
{
    QStringList lines;
    const ViewRecord *marks[2] = {markRecord(0), markRecord(1)};
    for (int which = 0; which < 2; ++which)
        if (marks[which])
            lines << tr("%1  %2  %3 m")
                         .arg(which == 0 ? QStringLiteral("A") : QStringLiteral("B"), clockTime(marks[which]->seconds),
                             QString::number(marks[which]->tenths / 10.0, 'f', 1));
    const ViewRecord *a = marks[0], *b = marks[1];
    if (!a || !b)
        return lines;
    // Earlier to later, whichever mark is which: a climb is positive.
    if (b->seconds < a->seconds)
        std::swap(a, b);
    const std::uint32_t seconds = b->seconds - a->seconds;
    const int tenths = b->tenths - a->tenths;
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
    const double scale = area.width() / m_range.width();
    for (const Flight &flight : m_model->flights()) {
        if (flight.endSeconds < m_range.left() || flight.startSeconds > m_range.right())
            continue;
        const double from = area.left() + (flight.startSeconds - m_range.left()) * scale;
        const double to = area.left() + (flight.endSeconds - m_range.left()) * scale;
        // At least a pixel, so that a short flight far out still shows.
        spans.emplace_back(std::floor(from), std::max(std::ceil(to), std::floor(from) + 1));
    }
    std::sort(spans.begin(), spans.end());
    QPainterPath shading;
    for (std::size_t i = 0; i < spans.size();) {
        double from = spans[i].first, to = spans[i].second;
        for (++i; i < spans.size() && spans[i].first <= to; ++i)
            to = std::max(to, spans[i].second);
        shading.addRect(QRectF(QPointF(from, area.top()), QPointF(to, area.bottom())));
    }
    painter->save();
    painter->setClipRect(area);
    if (m_printStyle) {
        painter->fillPath(shading, QBrush(QColor(0x90, 0x90, 0x90), Qt::BDiagPattern));
        painter->setPen(QPen(QColor(0x70, 0x70, 0x70), 0.8));
        painter->drawPath(shading);
    } else {
        painter->fillPath(shading, flightColour);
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
    // Into the left corner when a mark stands under the right one and none
    // under the left: the box must not hide what it measures.
    const auto covers = [this](double left, double right) {
        for (int which = 0; which < 2; ++which)
            if (const ViewRecord *mark = markRecord(which)) {
                const double x = chart()->mapToScene(chart()->mapToPosition(QPointF(mark->seconds, 0))).x();
                if (x >= left - 12 && x <= right + 12)
                    return true;
            }
        return false;
    };
    const double leftX = area.left() + 8;
    if (covers(box.left(), box.right()) && !covers(leftX, leftX + box.width()))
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
    drawReadout(painter, area);
    painter->restore();
}
