// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReadoutBox.h"

#include "Decimation.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

void ReadoutBox::paint(QPainter &painter, const ChartFrame &frame, const QStringList &lines, const Plot &plot,
    const Avoid &avoid, const QColor &border)
{
    if (lines.isEmpty())
        return;
    const QRectF &area = frame.area;
    QFont font = painter.font();
    font.setBold(false);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    double width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    const double pad = 6, lineHeight = metrics.lineSpacing();
    QRectF box(area.right() - width - 2 * pad - 8, area.top() + 8, width + 2 * pad,
        lineHeight * double(lines.size()) + 2 * pad);
    // Along the top and then the bottom, from the right; else in the right
    // corner, or the left one when a line stands under the right one and
    // none under the left.
    const auto covers = [&frame, &avoid](double left, double right) {
        return std::any_of(avoid.lineSeconds.begin(), avoid.lineSeconds.end(), [&](double seconds) {
            const double x = frame.x(seconds);
            return x >= left - 12 && x <= right + 12;
        });
    };
    const auto hides = [&frame, &plot](const QRectF &place) {
        // In the chart's values: a pass over the points drawn, as many as
        // the plot has columns, for each place tried.
        const QRectF values = frame.valuesOf(place);
        const auto inside = [&values](const QPointF &p) { return values.contains(p); };
        return std::any_of(plot.lines.begin(), plot.lines.end(), [&inside](const auto &line) {
            return std::any_of(line.begin(), line.end(), inside);
        }) || std::any_of(plot.spikes.begin(), plot.spikes.end(), inside);
    };
    const double step = std::max(box.width() / 2, 20.0);
    bool placed = false;
    for (const double top : {area.top() + 8, area.bottom() - box.height() - 8}) {
        for (double left = area.right() - box.width() - 8; !placed && left >= area.left() + 8; left -= step) {
            const QRectF place(QPointF(left, top), box.size());
            if (!covers(place.left(), place.right()) && !hides(place) && !place.intersects(avoid.box)) {
                box = place;
                placed = true;
            }
        }
    }
    const double leftX = area.left() + 8;
    if (!placed && covers(box.left(), box.right()) && !covers(leftX, leftX + box.width()))
        box.moveLeft(leftX);
    painter.setPen(QPen(border, 1));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(box.left() + pad, box.top() + pad + metrics.ascent() + lineHeight * i), lines.at(i));
}
