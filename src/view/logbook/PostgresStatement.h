// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef POSTGRESSTATEMENT_H
#define POSTGRESSTATEMENT_H

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <vector>

struct pg_conn;
struct pg_result;

// A query run through libpq on a Qt SQL connection's own PostgreSQL
// connection, for the logbook's reads of a whole season, where Qt's
// QVariant a value costs the client more than the server's own work: a
// season's ids and points. Its rows come in one answer, read front to
// back. Everything else goes through QSqlQuery.
class PostgresStatement
{
public:
    // The kinds of value a column holds, from the server's type.
    enum class Type { Integer, Number, Text };

    // For db, which must be a QPSQL connection; the ? in sql are its
    // parameters. ok() says whether it can run, and error() why not.
    PostgresStatement(const QSqlDatabase &db, const QString &sql);
    ~PostgresStatement();
    PostgresStatement(const PostgresStatement &) = delete;
    PostgresStatement &operator=(const PostgresStatement &) = delete;

    [[nodiscard]] bool ok() const { return m_server != nullptr; }
    // values bound from the first parameter on, as the server's text of
    // them; null as NULL.
    void bind(const QVariantList &values);
    // The next row, the query run first: true while there is one; at the
    // end, or on a failure that error() then tells, false.
    bool next();
    [[nodiscard]] const QString &error() const { return m_error; }

    [[nodiscard]] Type type(int column) const;
    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] qint64 integer(int column) const;
    [[nodiscard]] double number(int column) const;
    // The text of column in UTF-8, valid until the statement goes: no copy
    // made.
    [[nodiscard]] QByteArray rawBytes(int column) const;

    // The libpq connection under a Qt connection; nullptr for another
    // driver.
    static pg_conn *handleOf(const QSqlDatabase &db);
    // sql with its ? parameters numbered as the server reads them: $1, $2,
    // ...; a ? within quotes is left alone.
    static QByteArray numbered(const QString &sql);
    // libpq's words for what failed, in one line.
    static QString oneLine(const char *message);

private:
    bool run();

    pg_conn *m_server = nullptr;
    QByteArray m_sql;
    std::vector<QByteArray> m_values;
    std::vector<bool> m_nulls;
    pg_result *m_result = nullptr;
    int m_row = -1;
    int m_rows = 0;
    QString m_error;
};

#endif
