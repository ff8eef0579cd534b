// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKQUERY_H
#define LOGBOOKQUERY_H

#include <QDate>
#include <QString>
#include <QVariantList>

// What the flier asks of the logbook: the flights whose model, trim, notes,
// site or log name hold a text, in a range of dates, sorted by a column.
// It becomes SQL over flights f joined with logs l, the flier's text and
// dates bound as values, never written into the statement; the tab, its
// chart and its csv all read the same rows through it.
struct LogbookQuery
{
    QString text;
    // Inclusive; a null date leaves that end open.
    QDate from;
    QDate to;
    // A column of logbookColumns(); the date newest first unless set.
    QString sortKey = QStringLiteral("date");
    Qt::SortOrder order = Qt::DescendingOrder;

    // " FROM ... WHERE ...", its values appended to values in order.
    [[nodiscard]] QString fromWhere(QVariantList &values) const;
    // " ORDER BY ...", every row in one place.
    [[nodiscard]] QString orderBy() const;
    // SELECT columns, then fromWhere() and orderBy().
    [[nodiscard]] QString select(const QString &columns, QVariantList &values) const;

    // text as LIKE reads it with ESCAPE '\': its %, _ and \ taken as
    // themselves, found anywhere in the column.
    static QString likePattern(const QString &text);
};

#endif
