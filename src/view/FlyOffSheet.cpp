// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlyOffSheet.h"

#include "FlightCards.h"
#include "FlightFields.h"
#include "FlyOffRound.h"
#include "TextFormat.h"
#include "TimeText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QPainter>
#include <QPdfWriter>

namespace {

// Lays out a ranked fly-off as a PDF in memory: a heading with the rules, the ranking table, the
// equivalent command line, then a card for each ranked flight. One painter draws it all from top
// to bottom, with a running height that every drawn block moves down. The table repeats its header
// on each page it continues on, and the page number carries on into the cards. A round that was
// refused or has no entries gives an empty byte array.
QString tr(const char *text)
{
    return QCoreApplication::translate("FlyOffSheet", text);
}

// The ranking's columns, as a jury reads them: each a field of the core's
// table but the rank and the log, with its share of the page's width.
struct SheetColumn
{
    const char *heading;
    const char *key; // nullptr: the rank or the log
    double share;
};

// The shares add up to 1, the full width of the page, so widening one column means narrowing
// another.
const SheetColumn sheetColumns[] = {
    {"rank", nullptr, 0.07},
    {"log", nullptr, 0.24},
    {"flight", "flight", 0.07},
    {"start", "start_hours", 0.11},
    {"duration", "duration", 0.11},
    {"maxed", "maxed", 0.12},
    {"height at max", "height_at_max", 0.17},
    {"rounded", "height_at_max_rounded", 0.11},
};

QString cellText(const SheetColumn &column, const FlyOffRound &round, std::size_t row)
{
    const FlyOffEntry &entry = round.entries()[row];
    // Of the two columns without a key, only "rank" begins with an r, which tells them apart; the
    // test reads the untranslated heading. A rank of 0 marks an unranked flight and shows as a
    // dash.
    if (!column.key)
        return column.heading[0] == 'r' ? (entry.rank ? QString::number(quint64(entry.rank)) : QStringLiteral("-"))
                                        : flyOffLogName(round.logOf(row));
    // Handled before the field lookup, so the start reads as a clock time instead of the field's
    // own text.
    if (std::strcmp(column.key, "start_hours") == 0)
        return clockTime(entry.flight.startSeconds);
    if (std::strcmp(column.key, "maxed") == 0 && entry.flight.maxed() == Flight::Maxed::Unknown)
        return tr("unproven");
    // A key the core's table does not know leaves the cell blank.
    const FlightField *field = flightField(column.key);
    return field ? QString::fromLatin1(field->text(entry.flight)) : QString();
}

} // namespace

QByteArray flyOffSheetPdf(const FlyOffRound &round)
{
    if (!round.refusal().isEmpty() || round.entries().empty())
        return {};
    QByteArray pdf;
    // The buffer writes into pdf, which is declared first so that it outlives both the buffer and
    // the writer.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    setUpPdf(writer, tr("Altitude fly-off"));
    QPainter painter(&writer);
    const QRectF page(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
    QFont font = painter.font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    // Changes size and weight but keeps the family. A change of family on the shared font
    // therefore takes effect only at the next call of this.
    const auto setFont = [&](double points, bool bold) {
        font.setPointSizeF(points);
        font.setBold(bold);
        painter.setFont(font);
    };
    int pageNumber = 1;
    // Reads the page number when called, so it must run before newPage() and the increment. It
    // restores the black pen but leaves its small font set, so whatever is drawn next has to
    // choose its own.
    const auto footer = [&] {
        setFont(8.5, false);
        painter.setPen(Qt::darkGray);
        const QRectF line(0, page.height() - 14, page.width(), 14);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("altlog-view " ALTLOG_VERSION));
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, tr("page %1").arg(pageNumber));
        painter.setPen(Qt::black);
    };

    const FlightRules &rules = round.rules();
    // The top of the next free line: each drawWrapped call adds the height it used, plus the gap
    // wanted below it.
    double y = 0;
    setFont(18, true);
    y += drawWrapped(painter, y, page.width(), tr("Altitude fly-off")) + 4;
    setFont(11, false);
    y += drawWrapped(painter, y, page.width(),
             tr("Round's maximum: %1 (%2 s)")
                 .arg(QString::fromLatin1(textDuration(rules.roundMaxSeconds)))
                 .arg(rules.roundMaxSeconds))
        + 2;
    const StartWindow &window = round.window();
    // An open bound gets words in place of a time, so a window with only an end reads "the logs'
    // start to 1:30:00". Neither text is used when no bound is set.
    const QString from = window.from ? startWindowTime(*window.from) : tr("the logs' start");
    const QString to = window.to ? startWindowTime(*window.to) : tr("their end");
    // The values go in through one arg() call, which replaces all the places at once, so a percent
    // sign inside a value is not taken for another place. Tenths become metres here: 15 prints as
    // 1.5.
    y += drawWrapped(painter, y, page.width(),
             tr("In the air from %1 m above the ground; a spike is a lone jump of more than %2 m%3. Start window: %4.")
                 .arg(QString::number(rules.aboveTenths / 10.0, 'f', 1),
                     QString::number(rules.spikeTenths / 10.0, 'f', 1),
                     rules.launchSeconds ? tr("; launch window %1 s").arg(rules.launchSeconds) : QString(),
                     window.any() ? tr("%1 to %2").arg(from, to) : tr("every flight")))
        + 2;
    y += drawWrapped(painter, y, page.width(),
             tr("Ranked by the height at the maximum rounded to the metre, highest first; equal heights share a "
                "place. A flight the log cannot prove is unproven: the timekeeper's time decides."))
        + 12;

    // The table, a row a flight, continued on the next page where it must.
    const double rowHeight = 16;
    // Moves y down by 18, the row height and 2 more for the rule, and leaves the regular font set
    // for the rows that follow.
    const auto header = [&] {
        setFont(9.5, true);
        double x = 0;
        for (const SheetColumn &column : sheetColumns) {
            painter.drawText(QRectF(x, y, page.width() * column.share - 4, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                tr(column.heading));
            x += page.width() * column.share;
        }
        y += rowHeight;
        painter.drawLine(QPointF(0, y), QPointF(page.width(), y));
        y += 2;
        setFont(9.5, false);
    };
    header();
    for (std::size_t row = 0; row < round.entries().size(); ++row) {
        // The bottom 30 units stay free: 14 for the footer and 16 of space. On a page 800 high a
        // row at 754 still fits, ending at 770, while one at 755 moves to the next page.
        if (y + rowHeight > page.height() - 30) {
            footer();
            writer.newPage();
            ++pageNumber;
            y = 0;
            header();
        }
        double x = 0;
        for (const SheetColumn &column : sheetColumns) {
            painter.drawText(QRectF(x, y, page.width() * column.share - 4, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                cellText(column, round, row));
            x += page.width() * column.share;
        }
        y += rowHeight;
    }
    y += 14;
    setFont(9.5, true);
    y += drawWrapped(painter, y, page.width(), tr("The same table from the command line:")) + 2;
    // The command line alone is set in monospace. The family is put back before the next setFont,
    // or the remaining text would keep it.
    const QString family = font.family();
    font.setFamily(QStringLiteral("monospace"));
    setFont(9, false);
    y += drawWrapped(painter, y, page.width(), round.command()) + 6;
    font.setFamily(family);
    setFont(9.5, false);
    if (!round.reproducible())
        y += drawWrapped(painter, y, page.width(),
                 tr("A log here was read from standard input, a FIFO or a device, whose bytes are gone once read: "
                    "this command line cannot reproduce it (its \"-\" reads standard input)."))
            + 6;
    drawWrapped(painter, y, page.width(),
        tr("Printed %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    // Closes the table's last page; the page break inside the loop gives a footer only to the
    // pages before it.
    footer();

    // A card a ranked flight, in the ranking's order.
    for (std::size_t row = 0; row < round.entries().size(); ++row) {
        // Unranked flights stay in the table with their dash but get no card.
        if (round.entries()[row].rank == 0)
            continue;
        const FlyOffLog &log = round.logOf(row);
        CardRequest request;
        request.path = log.path;
        request.stream = log.stream;
        request.model = log.model;
        // One request for each flight, not for each log, keeps the cards in ranking order even
        // when neighbouring places come from different logs.
        request.flights = {round.flightOf(row)};
        drawCards(writer, painter, request, pageNumber);
    }
    // Ending the painter writes the closing parts of the PDF, so it must come before the bytes are
    // returned; left to the destructor, it would come too late.
    painter.end();
    return pdf;
}
