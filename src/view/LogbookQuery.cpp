// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookQuery.h"

#include "LogbookColumns.h"

#include <QStringList>

// Builds the SQL that lists flights with their logs, filtered and sorted as the query's fields
// say. select() joins the caller's columns, fromWhere() and orderBy(). What the flier typed goes
// into values and is bound to placeholders, never put into the SQL. The text is searched as a
// substring, with LIKE's own signs escaped: 50% becomes %50\%%.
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

// Each condition appends its value as it adds its placeholder, so the two orders must stay the
// same: the pattern once per searched column, then from, then to.
QString LogbookQuery::fromWhere(QVariantList &values) const
{
    QStringList conditions;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        static const char *const searched[] = {"f.model", "f.\"trim\"", "f.notes", "l.site", "l.name"};
        QStringList any;
        const QString pattern = likePattern(trimmed);
        for (const char *column : searched) {
            any << QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(QLatin1String(column));
            values << pattern;
        }
        // The brackets matter: AND binds tighter than OR, so without them the dates would limit
        // only the last column.
        conditions << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // The date is ISO text: a day's flights are those from its first
    // moment to the next day's.
    if (from.isValid()) {
        conditions << QStringLiteral("l.logged_on >= ?");
        values << from.toString(Qt::ISODate);
    }
    if (to.isValid()) {
        conditions << QStringLiteral("l.logged_on < ?");
        // With to at 2024-05-31 the bound is below 2024-06-01, which still takes in
        // 2024-05-31T18:00.
        values << to.addDays(1).toString(Qt::ISODate);
    }
    QString sql = QStringLiteral(" FROM flights f JOIN logs l ON l.id = f.log_id");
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
    const QString byDate = QStringLiteral(" ORDER BY l.logged_on %1, l.id %1, f.start_seconds %1").arg(direction);
    // An unknown key falls back to the date order; sortKey itself never reaches the SQL.
    if (column < 0 || sortKey == QLatin1String("date"))
        return byDate;
    // The flight's id settles ties, so equal values keep a fixed order.
    return QStringLiteral(" ORDER BY %1 %2, f.id %2")
        .arg(QLatin1String(logbookColumns()[std::size_t(column)].select), direction);
}

QString LogbookQuery::select(const QString &columns, QVariantList &values) const
{
    return QStringLiteral("SELECT ") + columns + fromWhere(values) + orderBy();
}
