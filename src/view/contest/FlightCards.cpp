// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlightCards.h"

#include "CardText.h"

#include "ChartFrame.h"
#include "Decimation.h"
#include "Digits.h"
#include "FlightChart.h"
#include "FlightFields.h"
#include "LogModel.h"
#include "ShownName.h"
#include "TextFormat.h"
#include "TimeText.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QtCharts/QChart>
#include <algorithm>
#include <cstring>

namespace {

// Points: the writer draws at 72 dots an inch, so that sizes read as in
// print. An A4 page less 15 mm margins is about 510 by 757 points.
constexpr int pointsPerInch = 72;
// The chart is laid out at this size in pixels, then drawn scaled into its
// place on the page, as vectors.
const QSize chartPixels(780, 440);
// A minute either side of the flight: the ground before the launch shows.
constexpr double marginSeconds = 60;

// The flight's numbers, with the names and digits of altlog -F: every
// field of the core's table but the flight's number, which the title says;
// times as clock times beside the hours.
std::vector<std::pair<QString, QString>> numbersOf(const Flight &flight)
{
    std::vector<std::pair<QString, QString>> rows;
    for (const FlightField &field : flightFields) {
        if (!hasField(field, fieldSettings(flight)) || std::strcmp(field.key, "flight") == 0)
            continue;
        QString value = QString::fromLatin1(field.text(flight));
        if (field.seconds)
            value = clockTime(field.seconds(flight)) + QStringLiteral("   ") + value + QStringLiteral(" h");
        else if (std::strcmp(field.key, "max") == 0 || std::strcmp(field.key, "launch") == 0)
            value += QStringLiteral(" s");
        rows.emplace_back(QString::fromLatin1(field.label), value);
        // As an altitude fly-off scores it.
        if (std::strcmp(field.key, "height_at_max") == 0 && flight.hasHeightAtMax())
            rows.emplace_back(QStringLiteral("rounded"),
                QString::number(roundedMetres(flight.heightAtMaxTenths())) + QStringLiteral(" m"));
    }
    return rows;
}

// The card's window on a flight: a minute before its first airborne
// record to a minute after its last, or past where the maximum ran out,
// the ground and the top with room around them.
QRectF cardFrame(const Flight &flight)
{
    QRectF frame = framed(flight.startClock(), flight.endClock(),
        std::min(flight.groundTenths, flight.maxTenths) / 10.0, flight.maxTenths / 10.0, {0, marginSeconds}, {0.08, 5});
    if (flight.roundMaxSeconds != 0)
        frame.setRight(std::max(frame.right(), double(flight.startClock()) + flight.roundMaxSeconds + 10));
    // The jury reads the signature on the card: the whole window before
    // the start, with its raises.
    if (flight.signatureWindow != 0)
        frame.setLeft(std::min(frame.left(), double(flight.startClock()) - flight.signatureWindow - 10));
    return frame;
}

} // namespace

QString flightCurveSvg(const LogModel &model, std::size_t index)
{
    if (index >= model.flights().size())
        return {};
    const Flight &flight = model.flights()[index];
    const QRectF frame = cardFrame(flight);
    const QSize size = chartPixels;
    const Plot plot = plotOf(model, frame.left(), frame.right(), size.width());
    const PlotPlacing place(QRectF(QPointF(0, 0), QSizeF(size)), frame);
    if (!place.valid())
        return {};
    const auto number = [](double value) { return QString::number(value, 'f', 1); };
    QString svg = QStringLiteral("<svg viewBox=\"0 0 %1 %2\" width=\"%1\" "
                                 "height=\"%2\" role=\"img\" aria-label=\"flight %3\">")
                      .arg(size.width())
                      .arg(size.height())
                      .arg(quint64(flight.number));
    svg += QStringLiteral("<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>");
    const double ground = place(frame.left(), flight.groundTenths / 10.0).y();
    svg += QStringLiteral("<line x1=\"0\" x2=\"%1\" y1=\"%2\" y2=\"%2\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>")
               .arg(size.width())
               .arg(number(ground));
    for (const std::vector<QPointF> &line : plot.lines) {
        QStringList points;
        for (const QPointF &point : line) {
            const QPointF at = place(point.x(), point.y());
            points << number(at.x()) + QLatin1Char(',') + number(at.y());
        }
        svg += QStringLiteral("<polyline fill=\"none\" stroke=\"#1f6fb2\" stroke-width=\"1.5\" points=\"%1\"/>")
                   .arg(points.join(QLatin1Char(' ')));
    }
    for (const QPointF &spike : plot.spikes) {
        const QPointF at = place(spike.x(), spike.y());
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"5\" height=\"5\" fill=\"#c0392b\"/>")
                   .arg(number(at.x() - 2.5), number(std::clamp(at.y(), 0.0, double(size.height())) - 2.5));
    }
    for (const RaiseCounter::Raise &raise : model.raises()) {
        if (raise.clock < frame.left() || raise.clock > frame.right())
            continue;
        const QPointF at = place(raise.clock, raise.tenths / 10.0);
        svg += QStringLiteral("<line x1=\"%1\" x2=\"%1\" y1=\"%2\" y2=\"%3\" stroke=\"#d35400\" stroke-width=\"2\"/>")
                   .arg(number(at.x()), number(at.y() - 4), number(at.y() - 14));
    }
    if (flight.roundMaxSeconds != 0) {
        const double x = place(double(flight.startClock()) + flight.roundMaxSeconds, 0).x();
        svg += QStringLiteral("<line x1=\"%1\" x2=\"%1\" y1=\"0\" y2=\"%2\" stroke=\"#000\" "
                              "stroke-dasharray=\"6 4\"/><text x=\"%3\" y=\"14\" font-size=\"12\">max %4 s</text>")
                   .arg(number(x))
                   .arg(size.height())
                   .arg(number(x + 4))
                   .arg(flight.roundMaxSeconds);
    }
    svg += QStringLiteral("<text x=\"4\" y=\"%1\" font-size=\"12\">%2 m</text>")
               .arg(size.height() - 4)
               .arg(number(frame.top()));
    svg += QStringLiteral("<text x=\"4\" y=\"14\" font-size=\"12\">%1 m</text>").arg(number(frame.bottom()));
    return svg + QStringLiteral("</svg>");
}

double drawWrapped(QPainter &painter, double y, double width, const QString &text)
{
    const QRectF room(0, y, width, 10000);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
    const int wordFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    // At word boundaries where the words fit, else anywhere.
    const QRectF byWords = painter.boundingRect(room, wordFlags, text);
    const bool words = byWords.width() <= width;
    const QRectF used = words ? byWords : painter.boundingRect(room, flags, text);
    painter.drawText(QRectF(0, y, width, used.height()), words ? wordFlags : flags, text);
    return used.height();
}

void setUpPdf(QPdfWriter &writer, const QString &title)
{
    writer.setCreator(QStringLiteral("altlog-view " ALTLOG_VERSION));
    writer.setTitle(title);
    writer.setResolution(pointsPerInch);
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
}

QByteArray flightCardsPdf(const CardRequest &request)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    setUpPdf(writer, cardLogName(request.path));
    QPainter painter(&writer);
    int pageNumber = 0;
    drawCards(writer, painter, request, pageNumber);
    painter.end();
    return pdf;
}

void drawCards(QPdfWriter &writer, QPainter &painter, const CardRequest &request, int &pageNumber)
{
    const QString name = cardLogName(request.path);
    const LogModel &model = *request.model;
    const bool withMax = model.rules().roundMaxSeconds != 0;
    const QString origin = streamOrigin(request.path, request.stream);
    const QString dated = origin.isEmpty()
        ? QStringLiteral("log modified %1   (the log itself carries no date)")
              .arg(QFileInfo(request.path).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        : QStringLiteral("log %1; the command below reads the same bytes from its standard input").arg(origin);
    const std::size_t total = model.flights().size();

    // One chart, laid out once, moved from flight to flight.
    FlightChart chart;
    chart.setPrintStyle(true);
    chart.setAttribute(Qt::WA_DontShowOnScreen);
    chart.resize(chartPixels);
    chart.show();
    chart.setModel(&model);
    // The marks' places in the track, to tell which card they belong on.
    long markTrack[2];
    for (int which = 0; which < 2; ++which)
        markTrack[which] = request.marks[which] < 0 ? -1 : model.trackIndexOfValid(std::size_t(request.marks[which]));

    const QRectF page(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
    painter.save();
    QFont font = painter.font();
    // No shaping, so no ligatures: "fl" stays two letters that a search for
    // "flight" finds, not one glyph.
    font.setStyleStrategy(QFont::PreferNoShaping);
    for (const std::size_t index : request.flights) {
        if (index >= total)
            continue;
        if (pageNumber++ > 0)
            writer.newPage();
        const Flight &flight = model.flights()[index];
        double y = 0;

        font.setPointSizeF(16);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        y += drawWrapped(painter, y, page.width(),
                 QStringLiteral("%1 — flight %2 of %3").arg(name).arg(quint64(flight.number)).arg(quint64(total)))
            + 2;
        font.setPointSizeF(9.5);
        font.setBold(false);
        painter.setFont(font);
        if (!request.heading.isEmpty()) {
            font.setPointSizeF(12);
            painter.setFont(font);
            y += drawWrapped(painter, y, page.width(), request.heading) + 2;
        }
        font.setPointSizeF(9.5);
        font.setBold(false);
        painter.setFont(font);
        y += drawWrapped(painter, y, page.width(), dated) + 8;

        // A mark belongs on the card of the flight whose records, margins
        // included, hold it: on another card it would read as that flight's
        // measurement. The readout needs both.
        const auto [from, to] = flightWithMargins(model, index, std::uint32_t(marginSeconds));
        for (int which = 0; which < 2; ++which) {
            const bool here
                = markTrack[which] >= 0 && std::size_t(markTrack[which]) >= from && std::size_t(markTrack[which]) < to;
            chart.setMark(which, here ? request.marks[which] : -1);
        }
        chart.setMaxLine(withMax ? long(index) : -1);

        // The chart: a minute before the first airborne record to a minute
        // after the last, or past where the maximum ran out, the ground and
        // the top with room around them.
        const QRectF frame = cardFrame(flight);
        chart.setRange(frame.left(), frame.right(), frame.top(), frame.bottom());
        chart.chart()->layout()->activate();
        const double chartHeight = page.width() * chartPixels.height() / chartPixels.width();
        chart.render(&painter, QRectF(0, y, page.width(), chartHeight), QRect(QPoint(0, 0), chartPixels));
        y += chartHeight + 14;

        // The numbers, in two columns of name and value.
        font.setPointSizeF(10.5);
        painter.setFont(font);
        const auto rows = numbersOf(flight);
        const double rowHeight = 16;
        const std::size_t half = (rows.size() + 1) / 2;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double x = i < half ? 0 : page.width() / 2;
            const double rowY = y + rowHeight * double(i < half ? i : i - half);
            painter.setPen(Qt::darkGray);
            painter.drawText(QRectF(x, rowY, 95, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, rows[i].first);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(x + 95, rowY, page.width() / 2 - 105, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                rows[i].second);
        }
        y += rowHeight * double(half) + 16;

        // How the flights were found, and how to see the same again.
        y += drawWrapped(painter, y, page.width(), rulesInWords(model.rules())) + 4;
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPointSizeF(9.5);
        mono.setStyleStrategy(QFont::PreferNoShaping);
        painter.setFont(mono);
        // One argument a line: retyped from paper, no line's end is taken
        // for a space inside a name.
        drawWrapped(painter, y, page.width(),
            QFile::decodeName(shellLines(altlogArguments(request.path, request.stream, model))));

        font.setPointSizeF(8.5);
        painter.setFont(font);
        painter.setPen(Qt::darkGray);
        const QRectF footer(0, page.height() - 14, page.width(), 14);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("altlog-view " ALTLOG_VERSION));
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("page %1").arg(pageNumber));
    }
    painter.restore();
}
