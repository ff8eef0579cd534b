// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKROWS_H
#define LOGBOOKROWS_H

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>

class PostgresStatement;
class SqliteStatement;

// A statement's rows read once, front to back, for the logbook's reads of a
// whole season: through SQLite's own statement on an SQLite logbook, and
// through libpq on a server's, where Qt's QVariant a value costs more than
// the query.
class LogbookRows
{
public:
    enum class Kind { Null, Integer, Number, Text };

    // Prepared on db; ok() says whether it could be, and error() why not.
    LogbookRows(const QSqlDatabase &db, const QString &sql);
    ~LogbookRows();
    LogbookRows(const LogbookRows &) = delete;
    LogbookRows &operator=(const LogbookRows &) = delete;

    [[nodiscard]] bool ok() const;
    // values bound from the first parameter on; false, with error() set,
    // if one cannot be.
    bool bind(const QVariantList &values);
    // The next row: true while there is one; at the end, or on a failure
    // that error() then tells, false.
    bool next();
    [[nodiscard]] const QString &error() const { return m_error; }

    [[nodiscard]] Kind kind(int column) const;
    [[nodiscard]] bool isNull(int column) const { return kind(column) == Kind::Null; }
    [[nodiscard]] qint64 integer(int column) const;
    [[nodiscard]] double number(int column) const;
    // The text of column in UTF-8, valid until the next row.
    [[nodiscard]] QByteArray text(int column) const;

private:
    std::unique_ptr<SqliteStatement> m_sqlite;
    std::unique_ptr<PostgresStatement> m_server;
    QString m_error;
};

#endif
