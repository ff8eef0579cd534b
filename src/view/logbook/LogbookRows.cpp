// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookRows.h"

#include "SqliteStatement.h"

#include <QSqlError>
#include <QSqlQuery>

LogbookRows::LogbookRows(const QSqlDatabase &db, const QString &sql)
{
    if (SqliteStatement::handleOf(db)) {
        m_sqlite = std::make_unique<SqliteStatement>(db, sql);
        m_error = m_sqlite->error();
        return;
    }
    m_query = std::make_unique<QSqlQuery>(db);
    // The whole result in one answer: forward-only, Qt's driver asks the
    // server for a row at a time, several times slower for a season.
    m_query->setForwardOnly(false);
    if (!m_query->prepare(sql))
        m_error = m_query->lastError().text();
}

LogbookRows::~LogbookRows() = default;

bool LogbookRows::ok() const
{
    return m_sqlite ? m_sqlite->ok() : m_error.isEmpty();
}

bool LogbookRows::bind(const QVariantList &values)
{
    if (m_sqlite) {
        const bool bound = m_sqlite->bind(values);
        m_error = m_sqlite->error();
        return bound;
    }
    for (const QVariant &value : values)
        m_query->addBindValue(value);
    return true;
}

bool LogbookRows::next()
{
    if (m_sqlite) {
        const bool row = m_sqlite->next();
        m_error = m_sqlite->error();
        return row;
    }
    if (!m_ran) {
        m_ran = true;
        if (!m_query->exec()) {
            m_error = m_query->lastError().text();
            return false;
        }
    }
    if (m_query->next())
        return true;
    if (m_query->lastError().isValid())
        m_error = m_query->lastError().text();
    return false;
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
        default:
            return Kind::Text;
        }
    }
    const QVariant value = m_query->value(column);
    if (value.isNull())
        return Kind::Null;
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Kind::Integer;
    case QMetaType::Double:
        return Kind::Number;
    default:
        return Kind::Text;
    }
}

qint64 LogbookRows::integer(int column) const
{
    return m_sqlite ? m_sqlite->integer(column) : m_query->value(column).toLongLong();
}

double LogbookRows::number(int column) const
{
    return m_sqlite ? m_sqlite->number(column) : m_query->value(column).toDouble();
}

QByteArray LogbookRows::text(int column) const
{
    return m_sqlite ? m_sqlite->rawBytes(column) : m_query->value(column).toString().toUtf8();
}
