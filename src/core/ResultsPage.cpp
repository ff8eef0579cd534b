// SPDX-License-Identifier: GPL-3.0-or-later

#include "ResultsPage.h"

#include "FlightFields.h"
#include "TextFormat.h"
#include "TimeText.h"

#include <QSet>
#include <cstring>

namespace {

// Everything that comes from a log, a roster or the round's header passes through here once on its
// way into the markup: a name such as "A<B" goes in as "A&lt;B" and shows as typed. Text already
// escaped must not pass again, or its "&lt;" would show as "&amp;lt;" does.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// For fields held as bytes: they are decoded as UTF-8 before escaping, so that accented names
// survive.
QString escaped(const QByteArray &text)
{
    return QString::fromUtf8(text).toHtmlEscaped();
}

// Integer arithmetic keeps the digit exact, with no rounding and no locale's decimal comma: 25
// gives 2 and 5, so "2.5", and 20 gives "2.0".
QString tenths(int value)
{
    return QString::number(value / 10) + QLatin1Char('.') + QString::number(value % 10);
}

// Plain, for a scoreboard's screen and for paper; a table that a browser
// lays out and a reader copies as it is.
const char style[] = R"(
body { font-family: sans-serif; margin: 2em auto; max-width: 90em; padding: 0 1em; color: #000; background: #fff; }
h1 { margin-bottom: 0.2em; }
.round { font-size: 1.2em; margin-top: 0; }
table { border-collapse: collapse; margin: 1em 0; }
caption { text-align: left; font-weight: bold; padding-bottom: 0.4em; }
th, td { border-bottom: 1px solid #999; padding: 0.25em 0.6em; vertical-align: top; }
thead th { border-bottom: 2px solid #000; text-align: left; }
td.number, th.place { text-align: right; font-variant-numeric: tabular-nums; }
td.note { font-style: italic; }
pre { background: #f4f4f4; padding: 0.6em; overflow-x: auto; }
.signatures p { margin: 1.6em 0 0; }
.line { display: inline-block; min-width: 18em; border-bottom: 1px solid #000; }
figure { margin: 1em 0; page-break-inside: avoid; }
figure svg { max-width: 100%; height: auto; border: 1px solid #ccc; }
@media print {
  body { margin: 0; max-width: none; font-size: 10pt; }
  pre { background: none; border: 1px solid #999; white-space: pre-wrap; }
  tr, .signatures p { page-break-inside: avoid; }
  thead { display: table-header-group; }
  section.curves { page-break-before: always; }
}
)";

// A flight's value as the page shows it: times of day as clock times.
QString flightValue(const FlightField &field, const Flight &flight, bool has)
{
    // Asked first, so that the field's own functions are not called for a flight that lacks the
    // value.
    if (!has)
        return QStringLiteral("-");
    // A field with a seconds function is a time of day. Its text is still asked, since a "-" there
    // means this flight has no such time; that case falls through to the last return and shows the
    // dash.
    if (field.seconds && field.text(flight) != "-")
        return clockTime(field.seconds(flight));
    // As the sheet says it: the timekeeper decides.
    if (std::strcmp(field.key, "maxed") == 0 && flight.maxed() == Flight::Maxed::Unknown)
        return QStringLiteral("unproven");
    return QString::fromUtf8(field.text(flight));
}

// Decides a cell's alignment only: clock times and the two fields that answer in words stay left,
// the rest line up on the right.
bool isNumber(const FlightField &field)
{
    return !field.seconds && std::strcmp(field.key, "landed") != 0 && std::strcmp(field.key, "maxed") != 0;
}

} // namespace

// Builds the page as one string from top to bottom: head, rules in words, table, counts, jury,
// command, curves. Rows follow the order of entries, and nothing is sorted here, though the page's
// text promises the highest first: the caller passes them ranked. The settings choose the table's
// columns, while each flight's own settings decide which of its cells hold a value.
QByteArray htmlFlyOff(const std::vector<FlyOffEntry> &entries, unsigned settings, const ResultsPage &page)
{
    const RoundHeader &header = page.header;
    const bool roster = settings & fieldWithRoster;
    // Kept unescaped, as it is used twice: joined into the browser's title, and alone as the
    // heading. Each use escapes it.
    const QString title = header.contest.isEmpty() ? QStringLiteral("Altitude fly-off") : header.contest;
    // These parts are escaped one by one, because the separator that joins them is itself an
    // entity and would be spoiled by escaping the joined line. Empty parts are left out, so no
    // separator stands alone.
    QStringList roundLine;
    for (const QString &part : {header.contestClass, header.round, header.date})
        if (!part.isEmpty())
            roundLine << escaped(part);

    // Concatenated, not through arg(): a name holding "%1" must stay text.
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    // Joined with a plain hyphen, so here the whole title can be escaped in one go.
    QStringList titleParts {title};
    for (const QString &part : {header.contestClass, header.round})
        if (!part.isEmpty())
            titleParts << part;
    html += QStringLiteral("<title>") + escaped(titleParts.join(QStringLiteral(" - "))) + QStringLiteral("</title>\n");
    // The stylesheet goes in unescaped, since browsers do not decode entities inside a style
    // element. It is read as Latin-1, so its text must stay within that.
    html += QStringLiteral("<style>") + QLatin1String(style)
        + QStringLiteral("</style>\n</head>\n<body>\n<header>\n<h1>") + escaped(title) + QStringLiteral("</h1>\n");
    if (!roundLine.isEmpty())
        html += QStringLiteral("<p class=\"round\">") + roundLine.join(QStringLiteral(" &middot; "))
            + QStringLiteral("</p>\n");
    const FlightRules &rules = page.rules;
    // Either end may be open: with only a start set, the line reads that time "to their end"; with
    // only an end, "the logs' start to" that time.
    QString window = QStringLiteral("every flight");
    if (page.window.any())
        window = (page.window.from ? clockTime(*page.window.from) : QStringLiteral("the logs' start"))
            + QStringLiteral(" to ") + (page.window.to ? clockTime(*page.window.to) : QStringLiteral("their end"));
    // The launch window's clause drops out when launchSeconds is 0.
    html += QStringLiteral("<p>Round's maximum: ") + escaped(textDuration(rules.roundMaxSeconds)) + QStringLiteral(" (")
        + QString::number(rules.roundMaxSeconds) + QStringLiteral(" s). In the air from ") + tenths(rules.aboveTenths)
        + QStringLiteral(" m above the ground; a spike is a lone jump of more than ") + tenths(rules.spikeTenths)
        + QStringLiteral(" m")
        + (rules.launchSeconds
                ? QStringLiteral("; launch window ") + QString::number(rules.launchSeconds) + QStringLiteral(" s")
                : QString())
        + QStringLiteral(". Start window: ") + escaped(window) + QStringLiteral(".</p>\n");
    html += QStringLiteral("<p>Every flight's numbers are in altlog's csv of the same command (-f csv).</p>\n");
    html += QStringLiteral("<p>Ranked by the height at the maximum rounded to the metre, highest first; equal heights "
                           "share a place. A flight the log cannot prove is unproven: the timekeeper's time "
                           "decides.</p>\n</header>\n<main>\n");

    // The table: the place, who flew, the flight's numbers, the log, the
    // jury's note.
    html += QStringLiteral("<table>\n<caption>Results</caption>\n<thead>\n<tr><th scope=\"col\">place</th>");
    // The row's own fields, where they stand: after the place, or after the
    // log (the note has its column already).
    const auto entryHeadings = [&](EntryField::Place place) {
        // The same test as in entryCells below: the two must agree, or headings and cells would
        // shift against each other.
        for (const EntryField &field : entryFields)
            if (field.place == place && hasField(field, settings))
                html += QStringLiteral("<th scope=\"col\">") + QLatin1String(field.label) + QStringLiteral("</th>");
    };
    const auto entryCells = [&](EntryField::Place place, const FlyOffEntry &entry) {
        for (const EntryField &field : entryFields)
            if (field.place == place && hasField(field, settings))
                html += QStringLiteral("<td>") + escaped(field.text(entry)) + QStringLiteral("</td>");
    };
    entryHeadings(EntryField::Place::AfterRank);
    for (const CompetitorField &field : competitorFields)
        if (hasField(field, settings))
            html += QStringLiteral("<th scope=\"col\">") + QLatin1String(field.label) + QStringLiteral("</th>");
    // Looked up once, and used for both the headings and every row, so the two cannot differ in
    // number or order. A key that names no field is passed over.
    std::vector<const FlightField *> columns;
    for (const char *key : juryFieldKeys)
        if (const FlightField *field = flightField(key); field && hasField(*field, settings))
            columns.push_back(field);
    for (const FlightField *field : columns)
        html += QStringLiteral("<th scope=\"col\">") + QLatin1String(field->label) + QStringLiteral("</th>");
    html += QStringLiteral("<th scope=\"col\">log</th>");
    entryHeadings(EntryField::Place::BesideLog);
    html += QStringLiteral("<th scope=\"col\">note</th></tr>\n</thead>\n<tbody>\n");
    // Juniors are counted as fliers, not as flights: one may fly twice.
    QSet<QString> juniorNumbers;
    for (const FlyOffEntry &entry : entries) {
        // What this one flight can show, as against settings, which chose the columns for the
        // whole table. A column the flight has no value for still gets its cell, with a dash, so
        // the row keeps its width. The rank's bit is added for every entry, so a field that asks
        // for it is not dashed on that account.
        const unsigned own = fieldSettings(entry.flight) | fieldWithRank;
        // Rank 0 stands for no place and shows as a dash.
        html += QStringLiteral("<tr><th scope=\"row\" class=\"place\">")
            + (entry.rank ? QString::number(quint64(entry.rank)) : QStringLiteral("-")) + QStringLiteral("</th>");
        entryCells(EntryField::Place::AfterRank, entry);
        if (roster) {
            // A set of competitor numbers: two flights by junior 12 add one.
            if (entry.competitor.junior)
                juniorNumbers.insert(entry.competitor.number);
            for (const CompetitorField &field : competitorFields)
                if (hasField(field, settings))
                    html += QStringLiteral("<td>") + escaped(field.text(entry.competitor)) + QStringLiteral("</td>");
        }
        for (const FlightField *field : columns)
            html += (isNumber(*field) ? QStringLiteral("<td class=\"number\">") : QStringLiteral("<td>"))
                + escaped(flightValue(*field, entry.flight, hasField(*field, own))) + QStringLiteral("</td>");
        html += QStringLiteral("<td>") + escaped(entry.log) + QStringLiteral("</td>");
        entryCells(EntryField::Place::BesideLog, entry);
        html += QStringLiteral("<td class=\"note\">") + escaped(flyOffNote(entry)) + QStringLiteral("</td></tr>\n");
    }
    const FlyOffCounts counts = countFlyOff(entries);
    // Here arg() is harmless: it works on this literal alone, before it joins the page, and puts
    // in nothing but numbers. The juniors' literal is filled separately, so its own %1 starts
    // afresh. A count of 1 gives "1 junior", 0 or 2 give "juniors".
    html += QStringLiteral("</tbody>\n</table>\n<p>%1 ranked, %2 unproven, %3 without a max")
                .arg(counts.ranked)
                .arg(counts.unproven)
                .arg(counts.withoutMax)
        + (roster ? QStringLiteral("; %1 junior%2")
                        .arg(juniorNumbers.size())
                        .arg(juniorNumbers.size() == 1 ? QString() : QStringLiteral("s"))
                  : QString())
        + QStringLiteral(".</p>\n");

    html += QStringLiteral("<section class=\"signatures\">\n<h2>Jury</h2>\n");
    // With no jury named, three empty names give three lines marked "Judge" to sign by hand. An
    // empty name within a given jury is shown the same way.
    const QStringList jury = header.jury.isEmpty() ? QStringList {QString(), QString(), QString()} : header.jury;
    for (const QString &judge : jury)
        html += QStringLiteral("<p>") + (judge.isEmpty() ? QStringLiteral("Judge") : escaped(judge))
            + QStringLiteral(" <span class=\"line\"></span></p>\n");
    html += QStringLiteral("<p>Results posted at <span class=\"line\"></span></p>\n</section>\n");

    if (!page.command.isEmpty())
        html += QStringLiteral("<section>\n<h2>The same table from the command line</h2>\n<pre>")
            + escaped(page.command) + QStringLiteral("</pre>\n</section>\n");

    bool anyCurve = false;
    // Curves are matched to entries by index, so an entry without one needs an empty place in the
    // list to keep those after it aligned. The list may be shorter than the entries: the rest then
    // have no figure.
    for (std::size_t i = 0; i < entries.size() && i < page.curves.size(); ++i) {
        if (page.curves[i].isEmpty())
            continue;
        // The section opens at the first curve found, not before the loop, so a page without
        // curves gets neither the heading nor the page break that the print style puts before it.
        if (!anyCurve)
            html += QStringLiteral("<section class=\"curves\">\n<h2>The placed flights</h2>\n");
        anyCurve = true;
        const FlyOffEntry &entry = entries[i];
        // Without a roster there is no name to show, so the log's name tells whose flight it is.
        const QString who = roster ? entry.competitor.name : QString::fromUtf8(entry.log);
        // The curve is markup already and goes in as it stands; escaped, it would show as source
        // text. The caption's name is plain text and is escaped.
        html += QStringLiteral("<figure>\n") + page.curves[i] + QStringLiteral("\n<figcaption>Place ")
            + QString::number(quint64(entry.rank)) + QStringLiteral(": ") + escaped(who) + QStringLiteral(", flight ")
            + QString::number(quint64(entry.flight.number)) + QStringLiteral("</figcaption>\n</figure>\n");
    }
    // Closes the section only if the loop opened it.
    if (anyCurve)
        html += QStringLiteral("</section>\n");
    html += QStringLiteral("</main>\n<footer><p>") + escaped(page.maker)
        + QStringLiteral("</p></footer>\n</body>\n</html>\n");
    // The encoding must match the charset declared in the head.
    return html.toUtf8();
}
