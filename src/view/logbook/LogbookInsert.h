// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKINSERT_H
#define LOGBOOKINSERT_H

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class SqliteStatement;

// Many rows inserted into one table in a write's transaction, for entering
// a log's flights and copying a logbook: on SQLite one statement prepared
// once and bound through SQLite itself; on a server, rows gathered into
// multi-row INSERTs, a round trip a batch rather than a row. Each row's
// values are bound, then run(); finish() writes what is gathered.
class LogbookInsert
{
public:
    // Rows a server's statement carries at most.
    static constexpr int rowsPerStatement = 1000;

    LogbookInsert(const QSqlDatabase &db, const QString &table, const QStringList &columns);
    ~LogbookInsert();
    LogbookInsert(const LogbookInsert &) = delete;
    LogbookInsert &operator=(const LogbookInsert &) = delete;

    [[nodiscard]] bool ok() const;
    [[nodiscard]] const QString &error() const { return m_error; }

    // A value for column (from 1); false, with error() set, if it cannot
    // be bound. The key's default numbers a row itself.
    bool bindDefault(int column);
    bool bindNull(int column);
    bool bindInteger(int column, qint64 value);
    bool bindNumber(int column, double value);
    bool bindText(int column, const QByteArray &utf8);
    // The row bound is written, or gathered; false, with error() set.
    bool run();
    // What is gathered written; false, with error() set.
    bool finish();

private:
    bool flush();

    QSqlDatabase m_db;
    QString m_head;
    std::unique_ptr<SqliteStatement> m_sqlite;
    std::vector<QByteArray> m_row;
    QByteArray m_batch;
    int m_rows = 0;
    QString m_error;
};

#endif
