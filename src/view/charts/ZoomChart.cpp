// SPDX-License-Identifier: GPL-3.0-or-later

#include "ZoomChart.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

// A click moves less than this; a drag more.
constexpr int dragPixels = 4;

// A step for labels about every minimumSeconds or more: whole seconds,
// minutes and hours that read well.
double niceStep(double minimumSeconds)
{
    static const double steps[]
        = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 432000};
    const auto *step
        = std::find_if(std::begin(steps), std::end(steps), [minimumSeconds](double s) { return s >= minimumSeconds; });
    if (step != std::end(steps))
        return *step;
    // Past five days: whole days, 1, 2 or 5 times a power of ten, so that
    // however wide the range the labels stay as few as the axis has room
    // for.
    const double days = minimumSeconds / 86400;
    const double magnitude = std::pow(10.0, std::floor(std::log10(days)));
    static const double multiples[] = {1.0, 2.0, 5.0, 10.0};
    const double *multiple = std::find_if(
        std::begin(multiples), std::end(multiples), [days, magnitude](double m) { return m * magnitude >= days; });
    return (multiple != std::end(multiples) ? *multiple : 10.0) * magnitude * 86400;
}

// The decimals a label needs at this spacing of ticks: 0 for whole
// metres, 1 for tenths, the finest the log has.
int altitudeDecimals(double step)
{
    return step < 0.999 ? 1 : 0;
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

// The chart is made before the view: a view made without one makes its own,
// and lets go of it, undeleted, when given another.
ZoomChart::ZoomChart(QWidget *parent)
    : QChartView(new QChart, parent)
    , m_axisX(new QCategoryAxis)
    , m_axisY(new QValueAxis)
    , m_rubberBand(new QRubberBand(QRubberBand::Rectangle, this))
{
    QChart *chart = this->chart();
    chart->addAxis(m_axisX, Qt::AlignBottom);
    chart->addAxis(m_axisY, Qt::AlignLeft);
    m_axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_axisY->setLabelFormat(QStringLiteral("%.0f"));
    // An interval before dynamic ticks: Qt 5 lays out an interval of 0 as
    // labels without end.
    m_axisY->setTickInterval(10);
    m_axisY->setTickAnchor(0);
    m_axisY->setTickType(QValueAxis::TicksDynamic);
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setDragMode(QGraphicsView::NoDrag);
    setRubberBand(QChartView::NoRubberBand);
}

ZoomChart::~ZoomChart() = default;

void ZoomChart::focusInEvent(QFocusEvent *event)
{
    m_focusClick = event->reason() == Qt::MouseFocusReason;
    QChartView::focusInEvent(event);
}

void ZoomChart::setRange(double x0, double x1, double y0, double y1)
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

int ZoomChart::plotColumns() const
{
    return std::max(1, int(std::lround(chart()->plotArea().width())));
}

void ZoomChart::redraw()
{
    updateTicks();
    replot();
    viewport()->update();
}

QStringList ZoomChart::altitudeLabels() const
{
    QStringList labels;
    const double step = m_axisY->tickInterval();
    const int decimals = altitudeDecimals(step);
    for (double y = std::ceil(m_range.top() / step - 1e-9) * step; y <= m_range.bottom() + 1e-9; y += step)
        labels << QString::number(std::abs(y) < step / 2 ? 0.0 : y, 'f', decimals);
    return labels;
}

QStringList ZoomChart::timeLabels() const
{
    return m_axisX->categoriesLabels();
}

void ZoomChart::updateTicks()
{
    const int width = plotColumns();
    const double step = niceStep(m_range.width() * 90.0 / std::max(width, 1));
    for (const QString &label : m_axisX->categoriesLabels())
        m_axisX->remove(label);
    m_axisX->setStartValue(m_range.left());
    // A label about every 90 pixels; never more than the axis has room for,
    // whatever the step came to.
    const int most = width / 45 + 2;
    int labels = 0;
    for (double t = std::ceil(m_range.left() / step) * step; t <= m_range.right() && labels < most; t += step, ++labels)
        m_axisX->append(timeLabel(t), t);
    const int height = std::max(1, int(chart()->plotArea().height()));
    const double altitudeStep = niceAltitudeStep(m_range.height() * 40.0 / height);
    m_axisY->setTickInterval(altitudeStep);
    // As many decimals as the spacing needs: zoomed onto the ground's noise
    // the ticks read 37.8, 37.9, 38.0, not 38 each.
    m_axisY->setLabelFormat(altitudeDecimals(altitudeStep) ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
}

void ZoomChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    redraw();
}

void ZoomChart::setPoints(QXYSeries *series, const std::vector<QPointF> &points)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    series->replace(QList<QPointF>(points.begin(), points.end()));
#else
    series->replace(QVector<QPointF>(points.begin(), points.end()));
#endif
}

QPointF ZoomChart::valueAt(const QPoint &viewPoint) const
{
    return chart()->mapToValue(chart()->mapFromScene(mapToScene(viewPoint)));
}

void ZoomChart::wheelEvent(QWheelEvent *event)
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
    m_userMoved = true;
    if (event->modifiers() & Qt::ShiftModifier) {
        // Pans the altitudes: a notch up shows higher, a tenth of the view.
        const double dy = m_range.height() * 0.1 * steps;
        setRange(m_range.left(), m_range.right(), m_range.top() + dy, m_range.bottom() + dy);
    } else if (event->modifiers() & Qt::ControlModifier) {
        // Zooms the altitudes alone, around the one under the pointer.
        const double y = at.y();
        double y0 = y - (y - m_range.top()) * factor, y1 = y + (m_range.bottom() - y) * factor;
        limitZoomOut(y0, y1, m_range.top(), m_range.bottom(), widestRange().top(), widestRange().bottom());
        setRange(m_range.left(), m_range.right(), y0, y1);
    } else {
        // The time under the pointer stays under it.
        const double x = at.x();
        double x0 = x - (x - m_range.left()) * factor, x1 = x + (m_range.right() - x) * factor;
        limitZoomOut(x0, x1, m_range.left(), m_range.right(), widestRange().left(), widestRange().right());
        setRange(x0, x1, m_range.top(), m_range.bottom());
    }
    event->accept();
}

void ZoomChart::limitZoomOut(
    double &from, double &to, double shownFrom, double shownTo, double widestFrom, double widestTo) const
{
    // Zooming out stops at the widest range, or where the view is already
    // when it is wider: a range without end would cost without end.
    if (widestRange().isNull() || to - from <= widestTo - widestFrom || to - from <= shownTo - shownFrom)
        return;
    if (shownTo - shownFrom >= widestTo - widestFrom) {
        from = shownFrom;
        to = shownTo;
    } else {
        from = widestFrom;
        to = widestTo;
    }
}

void ZoomChart::mousePressEvent(QMouseEvent *event)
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

void ZoomChart::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        const QPointF from = valueAt(m_panFrom), to = valueAt(event->pos());
        m_panFrom = event->pos();
        m_userMoved = true;
        const double dx = from.x() - to.x(), dy = from.y() - to.y();
        setRange(m_range.left() + dx, m_range.right() + dx, m_range.top() + dy, m_range.bottom() + dy);
    } else if (event->buttons() & Qt::LeftButton) {
        if (m_dragging || (event->pos() - m_pressAt).manhattanLength() > dragPixels) {
            m_dragging = true;
            m_rubberBand->setGeometry(QRect(m_pressAt, event->pos()).normalized());
            m_rubberBand->show();
        }
    }
    hoverAt(event->pos());
    event->accept();
}

void ZoomChart::mouseReleaseEvent(QMouseEvent *event)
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
            m_userMoved = true;
            setRange(std::min(a.x(), b.x()), std::max(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.y(), b.y()));
        } else {
            clickAt(event->pos(), event->modifiers(), focusClick);
        }
    }
    event->accept();
}

void ZoomChart::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    doubleClicked();
    m_dragging = false;
    m_afterDoubleClick = true;
    fit();
    event->accept();
}

void ZoomChart::keyPressEvent(QKeyEvent *event)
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
    m_userMoved = true;
    event->accept();
}
