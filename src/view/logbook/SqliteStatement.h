// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SQLITESTATEMENT_H
#define SQLITESTATEMENT_H

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <sqlite3.h>

// A statement prepared on a Qt SQL connection's own SQLite handle, for the
// logbook's hot paths, where Qt's binding and its QVariant a value cost
// several times SQLite's own work: a log's flights entered, and a season's
// ids and points read. Everything else goes through QSqlQuery.
class SqliteStatement
{
public:
    // Prepared on db, which must be a QSQLITE connection; ok() says whether
    // it could be, and error() why not.
    SqliteStatement(const QSqlDatabase &db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    [[nodiscard]] bool ok() const { return m_statement != nullptr; }
    // values bound from the first parameter on: numbers as numbers, text
    // as text, null as NULL. false, with error() set, if one cannot be.
    bool bind(const QVariantList &values);
    // One value bound to parameter column (from 1); false, with error()
    // set, if it cannot be. Text is copied; empty text needs no copy.
    bool bindNull(int column);
    bool bindInteger(int column, qint64 value);
    bool bindNumber(int column, double value);
    bool bindText(int column, const QByteArray &utf8);
    // The next row: true while there is one; at the end, or on a failure
    // that error() then tells, false.
    bool next();
    // Runs a statement that returns no rows, and makes it ready to bind
    // and run again; false, with error() set, if it fails.
    bool run();
    [[nodiscard]] const QString &error() const { return m_error; }

    // A value's own type in the row: SQLITE_INTEGER, SQLITE_FLOAT,
    // SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    [[nodiscard]] int type(int column) const { return sqlite3_column_type(m_statement, column); }
    [[nodiscard]] bool isNull(int column) const { return type(column) == SQLITE_NULL; }
    [[nodiscard]] qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    [[nodiscard]] double number(int column) const { return sqlite3_column_double(m_statement, column); }
    // The text of column as SQLite holds it, valid until the next step: no
    // copy made.
    [[nodiscard]] QByteArray rawBytes(int column) const;

    // The SQLite handle under a Qt connection; nullptr for another driver.
    static sqlite3 *handleOf(const QSqlDatabase &db);

private:
    // SQLite's result code of a bind: true for SQLITE_OK, else error() set.
    bool bound(int code);

    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_error;
};

#endif
