// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlyOffSheet.h"

#include "CardText.h"
#include "FlightCards.h"
#include "FlightFields.h"
#include "FlyOffRound.h"
#include "TextFormat.h"
#include "TimeText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <functional>
#include <numeric>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("FlyOffSheet", text);
}

// Text flows down the page from y; whatever does not fit above the footer
// goes to a new page, the table's heading drawn again there.
class SheetPages
{
public:
    SheetPages(QPdfWriter &writer, QPainter &painter)
        : m_writer(writer)
        , m_painter(painter)
        , m_page(QPointF(0, 0), QSizeF(writer.width(), writer.height()))
    {}

    [[nodiscard]] double width() const { return m_page.width(); }
    [[nodiscard]] int pageNumber() const { return m_pageNumber; }
    double y = 0;
    // Drawn at the head of each new page, while set: the table's heading.
    std::function<void()> onNewPage;

    // The height text takes in width: wrapped at words where they fit,
    // else anywhere, as a long name needs.
    [[nodiscard]] double heightOf(const QString &text, double width) const { return boxOf(text, width).height(); }

    // Room for height below y, or a new page.
    void makeRoom(double height)
    {
        if (y + height <= bottom())
            return;
        footer();
        m_writer.newPage();
        ++m_pageNumber;
        y = 0;
        if (onNewPage)
            onNewPage();
    }

    // Text at x in width from y, on the next page when it does not fit
    // here; returns its height. y is left to the caller, for cells in a row.
    double draw(const QString &text, double x, double width)
    {
        const QRectF box = boxOf(text, width);
        m_painter.drawText(QRectF(x, y, width, box.height()), flagsFor(text, width), text);
        return box.height();
    }

    // A paragraph the page's width, after room is made for it.
    void paragraph(const QString &text, double after)
    {
        makeRoom(heightOf(text, width()));
        y += draw(text, 0, width()) + after;
    }

    void footer()
    {
        m_painter.save();
        QFont font = m_painter.font();
        font.setPointSizeF(8.5);
        font.setBold(false);
        font.setFamily(QString());
        m_painter.setFont(font);
        m_painter.setPen(Qt::darkGray);
        const QRectF line(0, m_page.height() - footerHeight, width(), footerHeight);
        m_painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("altlog-view " ALTLOG_VERSION));
        m_painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, tr("page %1").arg(m_pageNumber));
        m_painter.restore();
    }

private:
    static constexpr double footerHeight = 14;
    [[nodiscard]] double bottom() const { return m_page.height() - footerHeight - 8; }

    [[nodiscard]] int flagsFor(const QString &text, double width) const
    {
        const int words = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF byWords = m_painter.boundingRect(QRectF(0, 0, width, 1e6), words, text);
        return byWords.width() <= width + 0.01 ? words : int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere);
    }
    [[nodiscard]] QRectF boxOf(const QString &text, double width) const
    {
        return m_painter.boundingRect(QRectF(0, 0, width, 1e6), flagsFor(text, width), text);
    }

    QPdfWriter &m_writer;
    QPainter &m_painter;
    QRectF m_page;
    int m_pageNumber = 1;
};

// A column of the ranking: a fixed width, or a share of what they leave.
struct SheetColumn
{
    QString heading;
    double width; // points; 0: a share of the rest
    bool right;   // numbers stand right aligned
    std::function<QString(std::size_t row)> text;
};

} // namespace

QByteArray flyOffSheetPdf(const FlyOffRound &round)
{
    if (!round.refusal().isEmpty() || round.entries().empty())
        return {};
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    const RoundHeader &heading = round.header();
    const QString title = heading.contest.isEmpty() ? tr("Altitude fly-off") : heading.contest;
    setUpPdf(writer, title);
    // The ranking across the page: long names take fewer lines. The cards
    // after it stand upright.
    writer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    const auto setFont = [&](double points, bool bold) {
        font.setPointSizeF(points);
        font.setBold(bold);
        painter.setFont(font);
    };
    SheetPages pages(writer, painter);

    const FlightRules &rules = round.rules();
    setFont(18, true);
    pages.paragraph(title, 4);
    QStringList roundLine;
    for (const QString &part : {heading.contestClass, heading.round, heading.date})
        if (!part.isEmpty())
            roundLine << part;
    if (!roundLine.isEmpty()) {
        setFont(13, false);
        pages.paragraph(roundLine.join(QStringLiteral("  ·  ")), 4);
    }
    setFont(11, false);
    pages.paragraph(tr("Round's maximum: %1 (%2 s)")
                        .arg(QString::fromLatin1(textDuration(rules.roundMaxSeconds)))
                        .arg(rules.roundMaxSeconds),
        2);
    const StartWindow &window = round.window();
    const QString from = window.from ? startWindowTime(*window.from) : tr("the logs' start");
    const QString to = window.to ? startWindowTime(*window.to) : tr("their end");
    QString words = rulesInWords(rules);
    words[0] = words[0].toUpper();
    pages.paragraph(
        tr("%1. Start window: %2.").arg(words, window.any() ? tr("%1 to %2").arg(from, to) : tr("every flight")), 2);
    pages.paragraph(tr("Ranked by the height at the maximum rounded to the metre, highest first; equal heights share a "
                       "place. A flight the log cannot prove is unproven: the timekeeper's time decides."),
        12);

    // The jury's notes as footnotes, each told once, marked in the rows.
    QStringList notes;
    std::vector<int> noteOf(round.entries().size(), 0);
    for (std::size_t row = 0; row < round.entries().size(); ++row) {
        const QString note = QString::fromUtf8(flyOffNote(round.entries()[row]));
        if (note.isEmpty())
            continue;
        if (!notes.contains(note))
            notes << note;
        noteOf[row] = int(notes.indexOf(note)) + 1;
    }

    // The columns: the place, who flew (whole, wrapped in its cell), the
    // jury's fields, and the note's mark.
    std::vector<SheetColumn> columns;
    columns.push_back({tr("place"), 26, true, [&](std::size_t row) {
                           const FlyOffEntry &entry = round.entries()[row];
                           return entry.rank ? QString::number(quint64(entry.rank)) : QStringLiteral("-");
                       }});
    // Who, and the log under it: one column the rest of the width, so that
    // long names take few lines.
    if (round.withRoster())
        columns.push_back({tr("competitor, log"), 0, false, [&](std::size_t row) {
                               return flyOffCompetitor(round, row) + QLatin1Char('\n')
                                   + flyOffLogName(round.logOf(row));
                           }});
    else
        columns.push_back({tr("log"), 0, false, [&](std::size_t row) { return flyOffLogName(round.logOf(row)); }});
    for (const char *key : juryFieldKeys) {
        const FlightField *field = flightField(key);
        if (!field || !hasField(*field, round.settings()))
            continue;
        const bool time = field->seconds != nullptr;
        const bool maxed = std::strcmp(key, "maxed") == 0;
        columns.push_back({tr(field->label),
            time                                  ? 46.0
                : maxed                           ? 44.0
                : std::strcmp(key, "flight") == 0 ? 28.0
                                                  : 40.0,
            !time && !maxed, [&round, field, time, maxed](std::size_t row) {
                const FlyOffEntry &entry = round.entries()[row];
                if (!hasField(*field, fieldSettings(entry.flight) | fieldWithRank))
                    return QStringLiteral("-");
                if (time)
                    return clockTime(field->seconds(entry.flight));
                if (maxed && entry.flight.maxed() == Flight::Maxed::Unknown)
                    return tr("unproven");
                return QString::fromLatin1(field->text(entry.flight));
            }});
    }
    if (!notes.isEmpty())
        columns.push_back({tr("note"), 24, false,
            [&noteOf](std::size_t row) { return noteOf[row] ? QStringLiteral("[%1]").arg(noteOf[row]) : QString(); }});
    constexpr double gap = 5;
    double fixed = 0;
    int shares = 0;
    // A heading wraps at its spaces, and its longest word fits; so does
    // every value of a narrow column ("unproven").
    const auto fitWords = [&](SheetColumn &column, const QString &text) {
        for (const QString &word : text.split(QLatin1Char(' ')))
            column.width = std::max(column.width, painter.fontMetrics().horizontalAdvance(word) + 2.0);
    };
    for (SheetColumn &column : columns) {
        if (column.width == 0)
            continue;
        setFont(9, true);
        fitWords(column, column.heading);
        setFont(9.5, false);
        for (std::size_t row = 0; row < round.entries().size(); ++row)
            fitWords(column, column.text(row));
    }
    for (const SheetColumn &column : columns) {
        fixed += column.width + gap;
        shares += column.width == 0;
    }
    const double share = shares ? std::max(60.0, (pages.width() - fixed) / shares) : 0;
    const auto widthOf = [share](const SheetColumn &column) { return column.width > 0 ? column.width : share; };

    // A row as tall as its tallest cell; the heading again on a new page.
    const auto drawRow = [&](const std::function<QString(const SheetColumn &)> &cell) {
        double height = 0;
        for (const SheetColumn &column : columns)
            height = std::max(height, pages.heightOf(cell(column), widthOf(column)));
        pages.makeRoom(height + 3);
        double x = 0;
        for (const SheetColumn &column : columns) {
            const QString text = cell(column);
            const double w = widthOf(column);
            if (column.right) {
                painter.drawText(QRectF(x, pages.y, w, height), Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, text);
            } else {
                pages.draw(text, x, w);
            }
            x += w + gap;
        }
        pages.y += height + 3;
    };
    const auto tableHeading = [&] {
        setFont(9, true);
        drawRow([](const SheetColumn &column) { return column.heading; });
        painter.drawLine(QPointF(0, pages.y - 1), QPointF(pages.width(), pages.y - 1));
        pages.y += 2;
        setFont(9.5, false);
    };
    setFont(9, true);
    pages.makeRoom(60);
    tableHeading();
    pages.onNewPage = tableHeading;
    for (std::size_t row = 0; row < round.entries().size(); ++row)
        drawRow([row](const SheetColumn &column) { return column.text(row); });
    pages.onNewPage = nullptr;
    pages.y += 10;

    setFont(9.5, false);
    const FlyOffCounts counts = countFlyOff(round.entries());
    pages.paragraph(
        tr("%1 ranked, %2 unproven, %3 without a max.").arg(counts.ranked).arg(counts.unproven).arg(counts.withoutMax),
        6);
    for (int i = 0; i < notes.size(); ++i)
        pages.paragraph(QStringLiteral("[%1] %2").arg(i + 1).arg(notes[i]), 2);
    pages.y += 8;

    setFont(9.5, true);
    const QString lead = tr("The same table from the command line:");
    const QString command = round.commandLines();
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(8.5);
    mono.setStyleStrategy(QFont::PreferNoShaping);
    // The command stays on one page with its lead, where it fits one: its
    // height measured a line at a time, as the lines are drawn, which a
    // measure of them together would take with the leading between them.
    const QStringList commandLines = command.split(QLatin1Char('\n'));
    painter.setFont(mono);
    const double commandHeight = std::accumulate(commandLines.begin(), commandLines.end(), 0.0,
        [&pages](double sum, const QString &line) { return sum + pages.heightOf(line, pages.width()); });
    painter.setFont(font);
    pages.makeRoom(pages.heightOf(lead, pages.width()) + 4 + commandHeight);
    pages.paragraph(lead, 4);
    painter.setFont(mono);
    for (const QString &line : commandLines)
        pages.paragraph(line, 0);
    pages.y += 6;
    setFont(9.5, false);
    if (!round.reproducible())
        pages.paragraph(tr("A log here was read from standard input, a FIFO or a device, whose bytes are gone once "
                           "read: this command line cannot reproduce it (its \"-\" reads standard input)."),
            6);

    // The jury signs, each on a line of two columns; the time the results
    // were posted is written by hand.
    const double signLine = 26;
    QStringList signers = heading.jury.isEmpty() ? QStringList {QString(), QString(), QString()} : heading.jury;
    for (QString &who : signers)
        if (who.isEmpty())
            who = tr("Judge");
    signers << tr("Results posted at");
    const int signRows = int((signers.size() + 1) / 2);
    setFont(11, true);
    pages.makeRoom(22 + signLine * signRows);
    pages.paragraph(tr("Jury"), 0);
    setFont(10, false);
    const double half = pages.width() / 2;
    for (int row = 0; row < signRows; ++row) {
        pages.makeRoom(signLine);
        pages.y += signLine - 12;
        for (int column = 0; column < 2 && row * 2 + column < signers.size(); ++column) {
            const QString &who = signers[row * 2 + column];
            const double x = column * half;
            const double label
                = std::min(half / 2, painter.boundingRect(QRectF(0, 0, half, 100), Qt::AlignLeft, who).width() + 8);
            pages.draw(who, x, label);
            painter.drawLine(QPointF(x + label, pages.y + 11), QPointF(x + half - 16, pages.y + 11));
        }
        pages.y += 12;
    }
    pages.y += 10;
    setFont(9.5, false);
    pages.paragraph(
        tr("Printed %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))), 0);
    pages.footer();

    // A card a ranked flight, in the ranking's order, headed by its place.
    writer.setPageOrientation(QPageLayout::Portrait);
    int pageNumber = pages.pageNumber();
    for (std::size_t row = 0; row < round.entries().size(); ++row) {
        const FlyOffEntry &entry = round.entries()[row];
        if (entry.rank == 0)
            continue;
        const FlyOffLog &log = round.logOf(row);
        CardRequest request;
        request.path = log.path;
        request.stream = log.stream;
        request.model = log.model;
        request.flights = {round.flightOf(row)};
        QStringList parts {tr("Place %1").arg(entry.rank), flyOffCompetitor(round, row)};
        if (!heading.round.isEmpty())
            parts << heading.round;
        request.heading = parts.join(QStringLiteral("  ·  "));
        drawCards(writer, painter, request, pageNumber);
    }
    painter.end();
    return pdf;
}
