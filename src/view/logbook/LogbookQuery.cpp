// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookQuery.h"

#include "LogbookColumns.h"
#include "LogbookSearch.h"
#include "LogbookWords.h"

#include <QStringList>

QString LogbookQuery::likePattern(const QString &text)
{
    QString pattern;
    pattern.reserve(text.size() + 2);
    pattern += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    return pattern;
}

QString LogbookQuery::fromWhere(QVariantList &values) const
{
    QStringList conditions;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        // Every word record a flight shows, found from the records that
        // match rather than each flight looked at: the log's columns, and
        // a word shown in its log's row, matched once a log.
        // Folded, as the logbook keeps each searched column folded beside
        // it: the same rows found whatever the engine's own LIKE folds.
        const QString pattern = likePattern(searchFolded(trimmed));
        conditions << QStringLiteral("f.id IN (%1)")
                          .arg(LogbookWords::flightsFound(QStringLiteral("w.folded LIKE ? ESCAPE '\\'"),
                              QStringLiteral("SELECT id FROM logs WHERE site_folded LIKE ? ESCAPE '\\' OR "
                                             "name_folded LIKE ? ESCAPE '\\' OR notes_folded LIKE ? ESCAPE '\\'")));
        for (int i = 0; i < 4; ++i)
            values << pattern;
    }
    // The date is ISO text: a day's flights are those from its first
    // moment to the next day's.
    if (from.isValid()) {
        conditions << QStringLiteral("l.logged_on >= ?");
        values << from.toString(Qt::ISODate);
    }
    if (to.isValid()) {
        conditions << QStringLiteral("l.logged_on < ?");
        values << to.addDays(1).toString(Qt::ISODate);
    }
    // A text is looked for in every flight: read in the table's order, and
    // the few found sorted, rather than each flight looked up in the
    // date's order. Without one, the date's index gives the order itself.
    // The unary plus keeps SQLite's planner from the index of a log's
    // flights, as its own CROSS JOIN would, in SQL every engine reads.
    QString sql = trimmed.isEmpty() ? QStringLiteral(" FROM flights f JOIN logs l ON l.id = f.log_id")
                                    : QStringLiteral(" FROM flights f JOIN logs l ON l.id = +f.log_id");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return sql;
}

QString LogbookQuery::orderBy() const
{
    const QString direction = order == Qt::AscendingOrder ? QStringLiteral("ASC") : QStringLiteral("DESC");
    const int column = logbookColumnOf(sortKey.toLatin1().constData());
    // A log's flights in the order they flew, and the logs of one date in
    // the order they were entered.
    // An absent value (a log of standard input has no date, a flight kept
    // before its records none) first going up and last coming down, as
    // SQLite has it and a server is told; SQLite's plan stays its own.
    const QString nulls = order == Qt::AscendingOrder ? QStringLiteral("NULLS FIRST") : QStringLiteral("NULLS LAST");
    if (column < 0 || sortKey == QLatin1String("date"))
        return QStringLiteral(" ORDER BY l.logged_on %1 %2, l.id %1, f.first_record %1 %2").arg(direction, nulls);
    return QStringLiteral(" ORDER BY %1 %2 %3, f.id %2")
        .arg(QLatin1String(logbookColumns()[std::size_t(column)].select), direction, nulls);
}

QString LogbookQuery::select(const QString &columns, QVariantList &values) const
{
    return QStringLiteral("SELECT ") + columns + fromWhere(values) + orderBy();
}
