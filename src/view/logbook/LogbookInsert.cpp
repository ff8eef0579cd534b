// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookInsert.h"

#include "SqliteStatement.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

LogbookInsert::LogbookInsert(const QSqlDatabase &db, const QString &table, const QStringList &columns)
    : m_db(db)
    , m_head(QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(QStringLiteral(", "))))
{
    if (SqliteStatement::handleOf(db)) {
        m_sqlite = std::make_unique<SqliteStatement>(db,
            m_head + QLatin1Char('(') + QString(QStringLiteral(", ?")).repeated(int(columns.size())).mid(2)
                + QLatin1Char(')'));
        m_error = m_sqlite->error();
        return;
    }
    m_row.resize(std::size_t(columns.size()));
}

LogbookInsert::~LogbookInsert() = default;

bool LogbookInsert::ok() const
{
    return m_sqlite ? m_sqlite->ok() : m_error.isEmpty();
}

bool LogbookInsert::bindDefault(int column)
{
    if (m_sqlite)
        return bindNull(column);
    m_row[std::size_t(column - 1)] = QByteArrayLiteral("DEFAULT");
    return true;
}

bool LogbookInsert::bindNull(int column)
{
    if (m_sqlite) {
        const bool bound = m_sqlite->bindNull(column);
        m_error = m_sqlite->error();
        return bound;
    }
    m_row[std::size_t(column - 1)] = QByteArrayLiteral("NULL");
    return true;
}

bool LogbookInsert::bindInteger(int column, qint64 value)
{
    if (m_sqlite) {
        const bool bound = m_sqlite->bindInteger(column, value);
        m_error = m_sqlite->error();
        return bound;
    }
    m_row[std::size_t(column - 1)] = QByteArray::number(value);
    return true;
}

bool LogbookInsert::bindNumber(int column, double value)
{
    if (m_sqlite) {
        const bool bound = m_sqlite->bindNumber(column, value);
        m_error = m_sqlite->error();
        return bound;
    }
    // NUMERIC's own words for what has no digits.
    m_row[std::size_t(column - 1)] = std::isnan(value) ? QByteArrayLiteral("'NaN'")
        : std::isinf(value) ? (value > 0 ? QByteArrayLiteral("'Infinity'") : QByteArrayLiteral("'-Infinity'"))
                            : QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    return true;
}

bool LogbookInsert::bindText(int column, const QByteArray &utf8)
{
    if (m_sqlite) {
        const bool bound = m_sqlite->bindText(column, utf8);
        m_error = m_sqlite->error();
        return bound;
    }
    // A string as standard SQL writes one, which the server is set to read:
    // its quotes doubled, nothing else escaped.
    QByteArray &literal = m_row[std::size_t(column - 1)];
    literal = utf8;
    literal.replace('\'', "''");
    literal.prepend('\'');
    literal.append('\'');
    return true;
}

bool LogbookInsert::run()
{
    if (m_sqlite) {
        const bool done = m_sqlite->run();
        m_error = m_sqlite->error();
        return done;
    }
    m_batch += m_rows == 0 ? "(" : ",(";
    for (std::size_t c = 0; c < m_row.size(); ++c) {
        if (c > 0)
            m_batch += ',';
        m_batch += m_row[c];
    }
    m_batch += ')';
    return ++m_rows < rowsPerStatement || flush();
}

bool LogbookInsert::finish()
{
    return m_sqlite || m_rows == 0 || flush();
}

bool LogbookInsert::flush()
{
    QSqlQuery query(m_db);
    const bool done = query.exec(m_head + QString::fromUtf8(m_batch));
    if (!done)
        m_error = query.lastError().databaseText().trimmed();
    m_batch.clear();
    m_rows = 0;
    return done;
}
