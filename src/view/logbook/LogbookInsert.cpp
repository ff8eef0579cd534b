// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookInsert.h"

#include "PostgresStatement.h"
#include "SqliteStatement.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>
#include <libpq-fe.h>

namespace {

// What is streamed at once: large enough that a season's rows take few
// calls, small enough to stay out of the way.
constexpr int bufferBytes = 1 << 20;

} // namespace

LogbookInsert::LogbookInsert(const QSqlDatabase &db, const QString &table, const QStringList &columns)
    : m_table(table)
    , m_columns(columns)
    , m_row(std::size_t(columns.size()))
    , m_default(std::size_t(columns.size()), false)
{
    if (SqliteStatement::handleOf(db)) {
        m_sqlite = std::make_unique<SqliteStatement>(db,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, columns.join(QStringLiteral(", ")),
                    QString(QStringLiteral(", ?")).repeated(int(columns.size())).mid(2)));
        m_error = m_sqlite->error();
        return;
    }
    m_server = PostgresStatement::handleOf(db);
    if (!m_server)
        m_error
            = QCoreApplication::translate("LogbookInsert", "the database driver is neither SQLite's nor PostgreSQL's");
}

LogbookInsert::~LogbookInsert()
{
    // Left halfway: the stream is ended as failed, so that the connection
    // can roll the transaction back.
    if (m_streaming)
        endCopy("abandoned");
}

bool LogbookInsert::ok() const
{
    return m_sqlite ? m_sqlite->ok() : m_server != nullptr;
}

bool LogbookInsert::bindDefault(int column)
{
    if (m_sqlite)
        return bindNull(column);
    m_default[std::size_t(column - 1)] = true;
    return true;
}

bool LogbookInsert::bindNull(int column)
{
    if (m_sqlite) {
        return m_sqlite->bindNull(column) || sqliteFailed();
    }
    m_row[std::size_t(column - 1)] = QByteArrayLiteral("\\N");
    return true;
}

bool LogbookInsert::bindInteger(int column, qint64 value)
{
    if (m_sqlite) {
        return m_sqlite->bindInteger(column, value) || sqliteFailed();
    }
    m_row[std::size_t(column - 1)].setNum(value);
    return true;
}

bool LogbookInsert::bindNumber(int column, double value)
{
    if (m_sqlite) {
        return m_sqlite->bindNumber(column, value) || sqliteFailed();
    }
    // The server's own words for a number without digits.
    m_row[std::size_t(column - 1)] = std::isnan(value) ? QByteArrayLiteral("NaN")
        : std::isinf(value) ? (value > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity"))
                            : QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    return true;
}

bool LogbookInsert::bindText(int column, const QByteArray &utf8)
{
    if (m_sqlite) {
        return m_sqlite->bindText(column, utf8) || sqliteFailed();
    }
    // COPY's text: a backslash, a tab or a line's end would be its own.
    QByteArray &text = m_row[std::size_t(column - 1)];
    text.clear();
    text.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            text += "\\\\";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        default:
            text += c;
        }
    }
    return true;
}

bool LogbookInsert::run()
{
    if (m_sqlite) {
        return m_sqlite->run() || sqliteFailed();
    }
    // A row whose defaults differ from the stream's (a kept flight's id
    // given, a new one's left to the server) needs a stream of its own.
    if ((!m_streaming || m_copying != m_default) && (!endCopy() || !beginCopy()))
        return false;
    bool first = true;
    for (std::size_t c = 0; c < m_row.size(); ++c) {
        if (m_default[c])
            continue;
        if (!first)
            m_buffer += '\t';
        m_buffer += m_row[c];
        first = false;
    }
    m_buffer += '\n';
    m_default.assign(m_default.size(), false);
    return m_buffer.size() < bufferBytes || sendBuffer();
}

bool LogbookInsert::finish()
{
    return m_sqlite || endCopy();
}

bool LogbookInsert::beginCopy()
{
    QStringList carried;
    for (std::size_t c = 0; c < m_default.size(); ++c)
        if (!m_default[c])
            carried << m_columns[int(c)];
    const QByteArray sql
        = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(m_table, carried.join(QStringLiteral(", "))).toUtf8();
    PGresult *result = PQexec(m_server, sql.constData());
    const bool begun = PQresultStatus(result) == PGRES_COPY_IN;
    PQclear(result);
    if (!begun)
        return failed();
    m_streaming = true;
    m_copying = m_default;
    return true;
}

bool LogbookInsert::sendBuffer()
{
    const bool sent = m_buffer.isEmpty() || PQputCopyData(m_server, m_buffer.constData(), int(m_buffer.size())) == 1;
    m_buffer.clear();
    return sent || failed();
}

bool LogbookInsert::endCopy(const char *failure)
{
    if (!m_streaming)
        return true;
    const bool sent = failure || sendBuffer();
    m_streaming = false;
    if (PQputCopyEnd(m_server, sent ? failure : "not sent") != 1)
        return failed();
    // The server's word on the rows: a value it refuses is said here.
    bool done = sent && !failure;
    while (PGresult *result = PQgetResult(m_server)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && done) {
            m_error = PostgresStatement::oneLine(PQresultErrorMessage(result));
            done = false;
        }
        PQclear(result);
    }
    return done;
}

bool LogbookInsert::sqliteFailed()
{
    // Copied only when it is there: a season's insert binds six million
    // values.
    m_error = m_sqlite->error();
    return false;
}

bool LogbookInsert::failed()
{
    if (m_error.isEmpty())
        m_error = PostgresStatement::oneLine(PQerrorMessage(m_server));
    return false;
}
