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
struct pg_conn;

// Many rows inserted into one table in a write's transaction, for entering
// a log's flights and copying a logbook: on SQLite one statement prepared
// once and bound through SQLite itself; on a PostgreSQL server, the rows
// streamed through libpq's COPY on the connection of Qt's driver, where a
// statement a row, or a thousand rows a statement, costs the server ten
// times its own work in parsing. The stream is COPY's binary form where
// every column is of a type written here (integers, doubles, text), as
// the server keeps them, so that neither side prints or parses a number;
// its text form otherwise. Each row's values are bound, then run();
// finish() ends the stream.
class LogbookInsert
{
public:
    LogbookInsert(const QSqlDatabase &db, const QString &table, const QStringList &columns);
    ~LogbookInsert();
    LogbookInsert(const LogbookInsert &) = delete;
    LogbookInsert &operator=(const LogbookInsert &) = delete;

    [[nodiscard]] bool ok() const;
    [[nodiscard]] const QString &error() const { return m_error; }
    // Whether a server's rows go in COPY's binary form, whose speed is
    // its reason.
    [[nodiscard]] bool binary() const { return m_binary; }

    // A value for column (from 1); false, with error() set, if it cannot
    // be bound. The key's default numbers a row itself.
    bool bindDefault(int column);
    bool bindNull(int column);
    bool bindInteger(int column, qint64 value);
    bool bindNumber(int column, double value);
    bool bindText(int column, const QByteArray &utf8);
    // The row bound is written, or streamed; false, with error() set.
    bool run();
    // What is streamed written; false, with error() set.
    bool finish();

private:
    // The server's type of a column, where the binary form can carry it.
    enum class Column { Int8, Int4, Float8, Text };
    // The columns' types read from the server; false where one is of
    // another type, whose values go as text.
    bool readTypes(const QString &table);
    // A value of the column's type in the binary form: its bytes.
    bool setInteger(std::size_t column, qint64 value);
    bool setNumber(std::size_t column, double value);
    // A value the column's type cannot hold, in the server's words.
    bool refused(std::size_t column, const QByteArray &value);

    // A COPY begun for the columns without a default in the row bound.
    bool beginCopy();
    bool sendBuffer();
    bool endCopy(const char *failure = nullptr);
    // libpq's words for what failed, in one line.
    bool failed();
    // SQLite's words for what failed.
    bool sqliteFailed();

    QString m_table;
    QStringList m_columns;
    std::unique_ptr<SqliteStatement> m_sqlite;
    pg_conn *m_server = nullptr;
    // The row being bound, each value as the stream carries it (NULL as
    // an absent value), and which columns take their default.
    std::vector<QByteArray> m_row;
    std::vector<bool> m_null;
    std::vector<bool> m_default;
    std::vector<Column> m_types;
    bool m_binary = false;
    // The columns the running COPY carries, and how many; empty while none
    // runs.
    std::vector<bool> m_copying;
    qint16 m_carried = 0;
    bool m_streaming = false;
    QByteArray m_buffer;
    QString m_error;
};

#endif
