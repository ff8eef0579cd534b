// SPDX-License-Identifier: GPL-3.0-or-later

#include "PostgresStatement.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSqlDriver>
#include <charconv>
#include <cmath>
#include <cstring>
#include <libpq-fe.h>

namespace {

// The server's own numbers for its types (its catalogue's, fixed since
// they were given), as libpq reports them: its headers for them are the
// server's.
constexpr Oid int8Type = 20;
constexpr Oid int2Type = 21;
constexpr Oid int4Type = 23;
constexpr Oid oidType = 26;
constexpr Oid float4Type = 700;
constexpr Oid float8Type = 701;
constexpr Oid numericType = 1700;

} // namespace

pg_conn *PostgresStatement::handleOf(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    // Qt 5 names the type as the driver declares it, Qt 6 as the compiler
    // sees it.
    if (!handle.isValid()
        || (std::strcmp(handle.typeName(), "PGconn*") != 0 && std::strcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

QByteArray PostgresStatement::numbered(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    QByteArray out;
    out.reserve(text.size() + 16);
    int parameter = 0;
    char quote = 0;
    for (const char c : text) {
        if (quote) {
            // A doubled quote within quotes closes and opens again.
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            out += '$';
            out += QByteArray::number(++parameter);
            continue;
        }
        out += c;
    }
    return out;
}

QString PostgresStatement::oneLine(const char *message)
{
    return QString::fromUtf8(message).simplified();
}

PostgresStatement::PostgresStatement(const QSqlDatabase &db, const QString &sql)
    : m_server(handleOf(db))
    , m_sql(numbered(sql))
{
    if (!m_server)
        m_error = QCoreApplication::translate("PostgresStatement", "the database driver is not PostgreSQL's");
}

PostgresStatement::~PostgresStatement()
{
    PQclear(m_result);
}

void PostgresStatement::bind(const QVariantList &values)
{
    for (const QVariant &value : values) {
        m_nulls.push_back(value.isNull());
        // Numbers in the C locale's digits, as the server reads them.
        m_values.push_back(value.userType() == QMetaType::Double
                ? QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest)
                : value.toString().toUtf8());
    }
}

bool PostgresStatement::run()
{
    std::vector<const char *> values(m_values.size());
    for (std::size_t i = 0; i < m_values.size(); ++i)
        values[i] = m_nulls[i] ? nullptr : m_values[i].constData();
    // Text both ways: the server's types are read from the answer.
    m_result
        = PQexecParams(m_server, m_sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    if (PQresultStatus(m_result) != PGRES_TUPLES_OK) {
        m_error = oneLine(m_result ? PQresultErrorMessage(m_result) : PQerrorMessage(m_server));
        return false;
    }
    m_rows = PQntuples(m_result);
    return true;
}

bool PostgresStatement::next()
{
    // A failed query is not run again, nor its answer read as rows.
    if (!m_error.isEmpty())
        return false;
    if (!m_result && !run())
        return false;
    if (m_row + 1 >= m_rows)
        return false;
    ++m_row;
    return true;
}

PostgresStatement::Type PostgresStatement::type(int column) const
{
    switch (PQftype(m_result, column)) {
    case int8Type:
    case int2Type:
    case int4Type:
    case oidType:
        return Type::Integer;
    case float4Type:
    case float8Type:
    case numericType:
        return Type::Number;
    default:
        return Type::Text;
    }
}

bool PostgresStatement::isNull(int column) const
{
    return PQgetisnull(m_result, m_row, column) != 0;
}

qint64 PostgresStatement::integer(int column) const
{
    const char *text = PQgetvalue(m_result, m_row, column);
    qint64 value = 0;
    const auto read = std::from_chars(text, text + PQgetlength(m_result, m_row, column), value);
    if (read.ec == std::errc() && *read.ptr != '.')
        return value;
    // A whole number written as a fraction, as NUMERIC may: its whole
    // part; what no integer holds, none.
    const double whole = number(column);
    return std::isfinite(whole) && std::abs(whole) < 9.2e18 ? qint64(whole) : 0;
}

double PostgresStatement::number(int column) const
{
    const char *text = PQgetvalue(m_result, m_row, column);
    double value = 0;
    std::from_chars(text, text + PQgetlength(m_result, m_row, column), value);
    return value;
}

QByteArray PostgresStatement::rawBytes(int column) const
{
    return QByteArray::fromRawData(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
}
