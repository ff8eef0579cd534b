// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlightShading.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

// A flight's shade: amber at three eighths, laid on white beforehand, so
// that it is drawn opaque: (c × a + 255 × (255 − a)) / 255.
constexpr int onWhite(int component, int alpha)
{
    return (component * alpha + 255 * (255 - alpha)) / 255;
}
const QColor shadeOnWhite(onWhite(0xf2, 0x60), onWhite(0xc1, 0x60), onWhite(0x4e, 0x60));
// Lift a bluish green and the dethermaliser a vermilion, from the palette
// Compare draws with, which the common colour-vision deficiencies tell
// apart, laid over the flight's amber.
const QColor liftOnWhite(onWhite(0x00, 0x70), onWhite(0x9e, 0x70), onWhite(0x73, 0x70));
const QColor dtOnWhite(onWhite(0xd5, 0x70), onWhite(0x5e, 0x70), onWhite(0x00, 0x70));

struct Look
{
    QColor screen;
    Qt::BrushStyle paper;
};

// Spans merged into at most a rectangle a pixel column, filled at once:
// one blend, however many.
void paintSpans(QPainter &painter, const ChartFrame &frame, const FlightShading::Spans &found, bool print, Look look)
{
    const QRectF &area = frame.area;
    const QRectF &range = frame.range;
    FlightShading::Spans spans;
    const double scale = area.width() / range.width();
    for (const auto &[start, end] : found) {
        if (end < range.left() || start > range.right())
            continue;
        const double from = area.left() + (start - range.left()) * scale;
        const double to = area.left() + (end - range.left()) * scale;
        // At least a pixel, so that a short flight far out still shows; on
        // the plot's last second, the last pixel column, not one past it.
        const double left = std::min(std::floor(from), std::ceil(area.right()) - 1);
        spans.emplace_back(left, std::max(std::ceil(to), left + 1));
    }
    std::sort(spans.begin(), spans.end());
    std::vector<QRectF> merged;
    for (std::size_t i = 0; i < spans.size();) {
        double from = spans[i].first, to = spans[i].second;
        for (++i; i < spans.size() && spans[i].first <= to; ++i)
            to = std::max(to, spans[i].second);
        merged.emplace_back(QPointF(from, area.top()), QPointF(to, area.bottom()));
    }
    painter.save();
    painter.setClipRect(area);
    if (print) {
        QPainterPath shading;
        for (const QRectF &span : merged)
            shading.addRect(span);
        painter.fillPath(shading, QBrush(QColor(0x90, 0x90, 0x90), look.paper));
        painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 0.8));
        painter.drawPath(shading);
    } else {
        // Under the grid and the curves, on white: opaque, the tint mixed
        // with white beforehand, and whole pixels without antialiasing.
        // One translucent antialiased path of 200 flights cost a redraw of
        // days 200 about 400 ms; rectangles filled so, a few.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QRectF &span : merged)
            painter.fillRect(span, look.screen);
    }
    painter.restore();
}

} // namespace

void FlightShading::paint(QPainter &painter, const ChartFrame &frame, const Spans &flights, bool print)
{
    paintSpans(painter, frame, flights, print, {shadeOnWhite, Qt::BDiagPattern});
}

void FlightShading::paintPhases(
    QPainter &painter, const ChartFrame &frame, const Spans &lift, const Spans &dt, bool print)
{
    paintSpans(painter, frame, lift, print, {liftOnWhite, Qt::FDiagPattern});
    paintSpans(painter, frame, dt, print, {dtOnWhite, Qt::CrossPattern});
}
