// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookCsv.h"

#include "LogbookColumns.h"
#include "LogbookQuery.h"
#include "LogbookRows.h"
#include "LogbookWords.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <iterator>

// Turns the rows of a logbook query into UTF-8 csv. The header and the SELECT come from one pass
// over the columns, so they stay in step, and each value is written by the type SQLite reports for
// it. Only texts are escaped, so a number such as -3 gets no single quote.
QByteArray csvTextCell(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    const bool formula = !bytes.isEmpty() && QByteArray("=+-@\t\r").contains(bytes.front());
    if (formula)
        bytes.prepend('\'');
    if (!formula && !bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    // Inner quotes are doubled before the outer pair goes on, or the outer ones would be doubled
    // too.
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

bool logbookCsv(const QSqlDatabase &db, const LogbookQuery &query, QByteArray &csv, QString &reason)
{
    QStringList selects;
    QByteArray header;
    std::vector<int> fieldOf; // a word's column: its field; -1 otherwise
    for (const LogbookColumn &column : logbookColumns()) {
        fieldOf.push_back(column.flightColumn ? LogbookWords::fieldOf(QLatin1String(column.flightColumn)) : -1);
        // A word's column is written from its records below.
        selects << (column.flightColumn ? QStringLiteral("NULL")
                                        : QLatin1String(column.csvSelect ? column.csvSelect : column.select));
        header += (header.isEmpty() ? "" : ",") + QByteArray(column.key);
    }
    const int columns = int(selects.size());
    const int logNotes = logbookColumnOf("log_notes");
    // The flight and its records, after the columns written.
    selects << QStringLiteral("f.id") << QStringLiteral("f.log_id") << QStringLiteral("f.first_record")
            << QStringLiteral("f.last_record");
    // Every word record, each flight's shown on it, a log's that shares
    // no record with its flights in its row.
    LogbookWords words;
    if (!words.read(db, {}, -1, true, reason))
        return false;
    QVariantList values;
    // Through SQLite itself where it is SQLite: a season is 200,000 rows.
    // Each value's own kind tells a number from a text.
    LogbookRows rows(db, query.select(selects.join(QStringLiteral(", ")), values));
    if (!rows.ok() || !rows.bind(values)) {
        reason = rows.error();
        return false;
    }
    csv = header + '\n';
    while (rows.next()) {
        const qint64 flight = rows.integer(columns), log = rows.integer(columns + 1);
        const bool placed = !rows.isNull(columns + 2);
        const qint64 first = rows.integer(columns + 2), last = rows.integer(columns + 3);
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                csv += ',';
            if (fieldOf[std::size_t(c)] >= 0) {
                // One record as it is; several each with the flight it was
                // typed on.
                QStringList texts;
                std::vector<const LogbookWord *> shown;
                const std::vector<const LogbookWord *> all
                    = words.shownOn(log, flight, placed, first, last, fieldOf[std::size_t(c)]);
                std::copy_if(all.begin(), all.end(), std::back_inserter(shown),
                    [](const LogbookWord *word) { return !word->text.isEmpty(); });
                for (const LogbookWord *word : shown)
                    texts << (shown.size() == 1 ? word->text : word->typedOn());
                if (!texts.isEmpty())
                    csv += csvTextCell(texts.join(QStringLiteral(" | ")));
                continue;
            }
            if (c == logNotes) {
                QStringList texts;
                if (!rows.isNull(c) && !rows.text(c).isEmpty())
                    texts << QString::fromUtf8(rows.text(c));
                for (const LogbookWord *word : words.adriftOf(log))
                    texts << word->typedOn(true);
                if (!texts.isEmpty())
                    csv += csvTextCell(texts.join(QStringLiteral(" | ")));
                continue;
            }
            switch (rows.kind(c)) {
            case LogbookRows::Kind::Integer:
                csv += QByteArray::number(rows.integer(c));
                break;
            case LogbookRows::Kind::Number:
                csv += QByteArray::number(rows.number(c), 'g', QLocale::FloatingPointShortest);
                break;
            case LogbookRows::Kind::Null:
                break;
            default:
                csv += csvTextCell(QString::fromUtf8(rows.text(c)));
            }
        }
        csv += '\n';
    }
    if (!rows.error().isEmpty()) {
        reason = rows.error();
        return false;
    }
    return true;
}
