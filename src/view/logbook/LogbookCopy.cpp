// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookCopy.h"

#include "Logbook.h"
#include "LogbookInsert.h"
#include "LogbookRows.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LogbookCopy", text);
}

// The columns of table both logbooks have, quoted: both are of this
// version's schema, and a field one lacks is left NULL.
QStringList sharedColumns(const QSqlDatabase &from, const QSqlDatabase &to, const QString &table)
{
    const QSqlRecord source = from.record(table), target = to.record(table);
    QStringList columns;
    for (int i = 0; i < source.count(); ++i)
        if (target.indexOf(source.fieldName(i)) >= 0)
            columns << QLatin1Char('"') + source.fieldName(i) + QLatin1Char('"');
    return columns;
}

// table's rows read from one and inserted into the other, each value of
// the kind it was read as; false with the reason.
bool copyTable(const QSqlDatabase &from, const QSqlDatabase &to, const QString &table, QString &reason)
{
    const QStringList columns = sharedColumns(from, to, table);
    if (columns.isEmpty()) {
        reason = tr("the logbook has no table %1").arg(table);
        return false;
    }
    LogbookRows rows(from, QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table));
    LogbookInsert insert(to, table, columns);
    if (!rows.ok() || !insert.ok()) {
        reason = rows.ok() ? insert.error() : rows.error();
        return false;
    }
    const int count = int(columns.size());
    while (rows.next()) {
        for (int c = 0; c < count; ++c) {
            bool bound = false;
            switch (rows.kind(c)) {
            case LogbookRows::Kind::Null:
                bound = insert.bindNull(c + 1);
                break;
            case LogbookRows::Kind::Integer:
                bound = insert.bindInteger(c + 1, rows.integer(c));
                break;
            case LogbookRows::Kind::Number: {
                // A whole number read as a server's double is kept as
                // SQLite keeps it, an integer; one past 2^53 stays a double.
                const double number = rows.number(c);
                const bool whole = std::abs(number) < 9007199254740992.0 && std::trunc(number) == number;
                bound = whole ? insert.bindInteger(c + 1, qint64(number)) : insert.bindNumber(c + 1, number);
                break;
            }
            case LogbookRows::Kind::Text:
                bound = insert.bindText(c + 1, rows.text(c));
                break;
            }
            if (!bound) {
                reason = insert.error();
                return false;
            }
        }
        if (!insert.run()) {
            reason = insert.error();
            return false;
        }
    }
    if (!rows.error().isEmpty()) {
        reason = rows.error();
        return false;
    }
    if (!insert.finish()) {
        reason = insert.error();
        return false;
    }
    return true;
}

} // namespace

bool copyLogbook(const Logbook &from, Logbook &to, QString &reason)
{
    if (!from.isOpen() || !to.isOpen()) {
        reason = tr("the logbook is not open");
        return false;
    }
    const QSqlDatabase source = from.database(), target = to.database();
    {
        QSqlQuery logs(target);
        if (!logs.exec(QStringLiteral("SELECT count(*) FROM logs")) || !logs.next()) {
            reason = logs.lastError().text();
            return false;
        }
        // Two seasons are never merged here: their ids would meet.
        if (logs.value(0).toLongLong() > 0) {
            reason = tr("%1 already holds logs: copy into a new logbook").arg(to.path());
            return false;
        }
    }
    // One moment of the original, whatever another window writes meanwhile.
    QSqlQuery read(source);
    if (!read.exec(from.engine()->beginRead())) {
        reason = read.lastError().text();
        return false;
    }
    const Logbook::Write written = to.inWrite(reason, -1, [&](QString &why) {
        const QStringList tables {QStringLiteral("logs"), QStringLiteral("paths"), QStringLiteral("entries"),
            QStringLiteral("flights"), QStringLiteral("words")};
        if (!std::all_of(tables.begin(), tables.end(),
                [&](const QString &table) { return copyTable(source, target, table, why); }))
            return Logbook::Write::Failed;
        // A new row's id goes on from the highest copied.
        for (const QString &table : {QStringLiteral("logs"), QStringLiteral("flights"), QStringLiteral("words")}) {
            const QString follows = to.engine()->keyFollows(table);
            QSqlQuery query(target);
            if (!follows.isEmpty() && !query.exec(follows)) {
                why = query.lastError().text();
                return Logbook::Write::Failed;
            }
        }
        return Logbook::Write::Stored;
    });
    // The read's own end: what it read is the copy's either way.
    // cppcheck-suppress ignoredReturnErrorCode
    read.exec(QStringLiteral("COMMIT"));
    return written == Logbook::Write::Stored;
}
