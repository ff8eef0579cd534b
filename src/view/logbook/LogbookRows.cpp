// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookRows.h"

#include "PostgresStatement.h"
#include "SqliteStatement.h"

#include <QCoreApplication>

// Reads a query's rows through the engine's own statement, behind one set of calls for SQLite and
// PostgreSQL. The constructor chooses by which native handle the connection yields; afterwards a
// set m_sqlite means SQLite, else m_server is used. ok() must hold before bind(), next() or a
// column is read, as those need a statement to exist.
LogbookRows::LogbookRows(const QSqlDatabase &db, const QString &sql)
{
    if (SqliteStatement::handleOf(db)) {
        m_sqlite = std::make_unique<SqliteStatement>(db, sql);
        m_error = m_sqlite->error();
    } else if (PostgresStatement::handleOf(db)) {
        m_server = std::make_unique<PostgresStatement>(db, sql);
        m_error = m_server->error();
    } else {
        m_error
            = QCoreApplication::translate("LogbookRows", "the database driver is neither SQLite's nor PostgreSQL's");
    }
}

LogbookRows::~LogbookRows() = default;

bool LogbookRows::ok() const
{
    return m_sqlite ? m_sqlite->ok() : m_server && m_server->ok();
}

bool LogbookRows::bind(const QVariantList &values)
{
    if (m_sqlite) {
        const bool bound = m_sqlite->bind(values);
        m_error = m_sqlite->error();
        return bound;
    }
    // True here says only that the values were handed over; m_error keeps its earlier text.
    m_server->bind(values);
    return true;
}

bool LogbookRows::next()
{
    const bool row = m_sqlite ? m_sqlite->next() : m_server->next();
    // Copied at every step, since false alone does not tell the last row from a failure.
    m_error = m_sqlite ? m_sqlite->error() : m_server->error();
    return row;
}

LogbookRows::Kind LogbookRows::kind(int column) const
{
    if (m_sqlite) {
        switch (m_sqlite->type(column)) {
        case SQLITE_NULL:
            return Kind::Null;
        case SQLITE_INTEGER:
            return Kind::Integer;
        case SQLITE_FLOAT:
            return Kind::Number;
        // SQLite's blobs land here beside its text.
        default:
            return Kind::Text;
        }
    }
    // Asked before the type, which in PostgreSQL belongs to the column and stays the same for a
    // NULL.
    if (m_server->isNull(column))
        return Kind::Null;
    switch (m_server->type(column)) {
    case PostgresStatement::Type::Integer:
        return Kind::Integer;
    case PostgresStatement::Type::Number:
        return Kind::Number;
    default:
        return Kind::Text;
    }
}

qint64 LogbookRows::integer(int column) const
{
    return m_sqlite ? m_sqlite->integer(column) : m_server->integer(column);
}

double LogbookRows::number(int column) const
{
    return m_sqlite ? m_sqlite->number(column) : m_server->number(column);
}

QByteArray LogbookRows::text(int column) const
{
    return m_sqlite ? m_sqlite->rawBytes(column) : m_server->rawBytes(column);
}
