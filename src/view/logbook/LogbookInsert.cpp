// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookInsert.h"

#include "PostgresStatement.h"
#include "SqliteStatement.h"

#include <QCoreApplication>
#include <QLocale>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <libpq-fe.h>
#include <limits>
#include <unordered_map>

namespace {

// What is streamed at once: large enough that a season's rows take few
// calls, small enough to stay out of the way.
constexpr int bufferBytes = 1 << 20;

// The binary form's header: its signature, no flags, no extension. A count
// of fields of -1 ends the stream.
const char binaryHeader[] = "PGCOPY\n\377\r\n\0\0\0\0\0\0\0\0\0";
// The bytes are counted by hand because the array holds zeros and a closing one of its own: strlen
// would stop at 10, and sizeof would give 20.
constexpr int binaryHeaderBytes = 19;

// The width written is the width of T, so callers cast on purpose: a qint16 for a row's count of
// fields, a qint32 for a field's length.
template <typename T>
void appendBig(QByteArray &to, T value)
{
    const T big = qToBigEndian(value);
    to.append(reinterpret_cast<const char *>(&big), int(sizeof big));
}

// Replaces what the cell held for the row before, where appendBig adds to the stream.
template <typename T>
void setBig(QByteArray &to, T value)
{
    const T big = qToBigEndian(value);
    to.resize(int(sizeof big));
    std::memcpy(to.data(), &big, sizeof big);
}

// The server's words for a number without digits, and for one with.
QByteArray numberText(double value)
{
    // The shortest digits that read back as the same double, so 0.1 goes out as 0.1 and loses
    // nothing.
    return std::isnan(value) ? QByteArrayLiteral("NaN")
        : std::isinf(value)  ? (value > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity"))
                             : QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// Chooses the path for the object's whole life: a prepared INSERT run row by row on SQLite, or a
// COPY stream on PostgreSQL. The three vectors hold one slot per column, in the order of columns,
// and are used by the server's path.
LogbookInsert::LogbookInsert(const QSqlDatabase &db, const QString &table, const QStringList &columns)
    : m_table(table)
    , m_columns(columns)
    , m_row(std::size_t(columns.size()))
    , m_null(std::size_t(columns.size()), false)
    , m_default(std::size_t(columns.size()), false)
{
    if (SqliteStatement::handleOf(db)) {
        // The placeholders are built as ", ?, ?, ?" for three columns, and mid(2) cuts the leading
        // comma and space.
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
    else
        m_binary = readTypes(table);
}

// Rows streamed to a server are kept only if finish() was called first; without it the whole open
// stream is given up here, the rows already sent included.
LogbookInsert::~LogbookInsert()
{
    // Left halfway: the stream is ended as failed, so that the connection
    // can roll the transaction back.
    if (m_streaming)
        endCopy("abandoned");
}

// True only if each column has a type whose binary form is written here. Otherwise the stream goes
// as text, which the server parses itself, so false is a slower way and not an error.
bool LogbookInsert::readTypes(const QString &table)
{
    const QByteArray name = table.toUtf8();
    const char *values[] = {name.constData()};
    PGresult *result = PQexecParams(m_server,
        "SELECT attname, atttypid FROM pg_attribute WHERE attrelid = to_regclass($1) AND attnum > 0 "
        "AND NOT attisdropped",
        1, nullptr, values, nullptr, nullptr, 0);
    std::unordered_map<QString, Column> types;
    if (PQresultStatus(result) == PGRES_TUPLES_OK)
        for (int r = 0; r < PQntuples(result); ++r) {
            // The type's oid, fixed in the server's catalogue.
            const uint oid = QByteArray(PQgetvalue(result, r, 1)).toUInt();
            const QString column = QString::fromUtf8(PQgetvalue(result, r, 0));
            // A type not listed stays out of the map, and the lookup below then turns the whole
            // table to the text form.
            if (oid == 20)
                types.emplace(column, Column::Int8);
            else if (oid == 23)
                types.emplace(column, Column::Int4);
            else if (oid == 701)
                types.emplace(column, Column::Float8);
            else if (oid == 25 || oid == 1043)
                types.emplace(column, Column::Text);
        }
    PQclear(result);
    m_types.clear();
    // Filled in the order of m_columns, so that one index serves m_types, m_row, m_null and
    // m_default alike. The catalogue holds bare names, hence the quotes taken off.
    for (QString column : std::as_const(m_columns)) {
        if (column.startsWith(QLatin1Char('"')) && column.endsWith(QLatin1Char('"')))
            column = column.mid(1, column.size() - 2);
        const auto found = types.find(column);
        if (found == types.end())
            return false;
        m_types.push_back(found->second);
    }
    return true;
}

// Says whether rows can be bound at all; on a server it stays true after a value was refused, so
// each bind and run must be checked too.
bool LogbookInsert::ok() const
{
    return m_sqlite ? m_sqlite->ok() : m_server != nullptr;
}

// Columns count from 1, as in SQLite's own binding. SQLite numbers an INTEGER PRIMARY KEY that is
// given null, which is why null stands for the default there.
bool LogbookInsert::bindDefault(int column)
{
    if (m_sqlite)
        return bindNull(column);
    // Holds for the next run() only, which clears it; a new row must ask again.
    m_default[std::size_t(column - 1)] = true;
    return true;
}

bool LogbookInsert::bindNull(int column)
{
    if (m_sqlite) {
        return m_sqlite->bindNull(column) || sqliteFailed();
    }
    // The old bytes stay in m_row but are not written while this is set. Unlike a default, a null
    // or a value carries over to the next row until the column is bound again.
    m_null[std::size_t(column - 1)] = true;
    return true;
}

bool LogbookInsert::bindInteger(int column, qint64 value)
{
    if (m_sqlite) {
        return m_sqlite->bindInteger(column, value) || sqliteFailed();
    }
    const auto c = std::size_t(column - 1);
    m_null[c] = false;
    if (m_binary)
        return setInteger(c, value);
    m_row[c].setNum(value);
    return true;
}

bool LogbookInsert::bindNumber(int column, double value)
{
    if (m_sqlite) {
        return m_sqlite->bindNumber(column, value) || sqliteFailed();
    }
    const auto c = std::size_t(column - 1);
    m_null[c] = false;
    if (m_binary)
        return setNumber(c, value);
    m_row[c] = numberText(value);
    return true;
}

bool LogbookInsert::bindText(int column, const QByteArray &utf8)
{
    if (m_sqlite) {
        return m_sqlite->bindText(column, utf8) || sqliteFailed();
    }
    const auto c = std::size_t(column - 1);
    m_null[c] = false;
    if (m_binary) {
        // A number's column takes a number's text, as the server would
        // read it; anything else is refused in its words.
        bool read = false;
        switch (m_types[c]) {
        case Column::Text:
            // Raw bytes, with nothing escaped: in the binary form a length goes ahead of them.
            m_row[c] = utf8;
            return true;
        case Column::Int8:
        case Column::Int4: {
            // Blanks around the digits are dropped, so " 42 " is 42, while "4.5" or an empty text
            // is refused.
            const qint64 value = utf8.trimmed().toLongLong(&read);
            return read ? setInteger(c, value) : refused(c, utf8);
        }
        case Column::Float8: {
            const QByteArray text = utf8.trimmed().toLower();
            if (text == "nan" || text == "infinity" || text == "-infinity" || text == "+infinity")
                return setNumber(c,
                    text == "nan"        ? std::numeric_limits<double>::quiet_NaN()
                        : text[0] == '-' ? -std::numeric_limits<double>::infinity()
                                         : std::numeric_limits<double>::infinity());
            const double value = text.toDouble(&read);
            return read ? setNumber(c, value) : refused(c, utf8);
        }
        }
    }
    // COPY's text: a backslash, a tab or a line's end would be its own.
    QByteArray &text = m_row[c];
    // Doubling the backslash also keeps a text of \N from being read as a null. Going byte by byte
    // is sound in UTF-8, whose longer characters hold no byte below 0x80.
    text.clear();
    text.reserve(utf8.size());
    for (const char ch : utf8) {
        switch (ch) {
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
            text += ch;
        }
    }
    return true;
}

// Hands on to setNumber for a Float8 column only, and setNumber hands back for integer columns
// only, so the two cannot call each other without end.
bool LogbookInsert::setInteger(std::size_t column, qint64 value)
{
    switch (m_types[column]) {
    case Column::Int8:
        setBig(m_row[column], value);
        return true;
    case Column::Int4:
        // Checked before the cast, which would otherwise wrap: 2147483648 would become -2147483648
        // and be stored without a word.
        if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
            m_error = QCoreApplication::translate("LogbookInsert", "value \"%1\" is out of range for type integer")
                          .arg(value);
            return false;
        }
        setBig(m_row[column], qint32(value));
        return true;
    case Column::Float8:
        return setNumber(column, double(value));
    case Column::Text:
        m_row[column].setNum(value);
        return true;
    }
    return false;
}

bool LogbookInsert::setNumber(std::size_t column, double value)
{
    switch (m_types[column]) {
    case Column::Float8: {
        // The byte order is turned on an integer of the same bits; a double with its bytes swapped
        // is not a number to be handled as one.
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        setBig(m_row[column], bits);
        return true;
    }
    // 3.0 goes in as 3 and 2.5 is refused. NaN is refused as it differs from itself, an infinity
    // by its size.
    case Column::Int8:
    case Column::Int4:
        // A whole number is an integer's; 2^63 is past a bigint.
        if (std::trunc(value) != value || std::abs(value) >= 9223372036854775808.0)
            return refused(column, numberText(value));
        // The column's own range is still checked there: 3000000000.0 passes here, and is then
        // refused for an Int4.
        return setInteger(column, qint64(value));
    case Column::Text:
        m_row[column] = numberText(value);
        return true;
    }
    return false;
}

// Returns false so that a caller can return it directly. The row must not be run afterwards, as
// its cell still holds what was there before.
bool LogbookInsert::refused(std::size_t column, const QByteArray &value)
{
    m_error = QCoreApplication::translate("LogbookInsert", "invalid input syntax for type %1: \"%2\"")
                  .arg(m_types[column] == Column::Float8    ? QStringLiteral("double precision")
                          : m_types[column] == Column::Int4 ? QStringLiteral("integer")
                                                            : QStringLiteral("bigint"),
                      QString::fromUtf8(value));
    return false;
}

// On a server, true means the row was taken into the buffer, not that it is stored: a value the
// server refuses may come to light only when the stream ends.
bool LogbookInsert::run()
{
    if (m_sqlite) {
        return m_sqlite->run() || sqliteFailed();
    }
    // A row whose defaults differ from the stream's (a kept flight's id
    // given, a new one's left to the server) needs a stream of its own.
    if ((!m_streaming || m_copying != m_default) && (!endCopy() || !beginCopy()))
        return false;
    if (m_binary) {
        // A row is its count of fields, then each field's length and bytes, a length of -1 for a
        // null. One Int4 alone takes 2 + 4 + 4 = 10 bytes.
        appendBig(m_buffer, m_carried);
        for (std::size_t c = 0; c < m_row.size(); ++c) {
            if (m_default[c])
                continue;
            if (m_null[c]) {
                appendBig(m_buffer, qint32(-1));
                continue;
            }
            appendBig(m_buffer, qint32(m_row[c].size()));
            m_buffer += m_row[c];
        }
    } else {
        bool first = true;
        for (std::size_t c = 0; c < m_row.size(); ++c) {
            if (m_default[c])
                continue;
            if (!first)
                m_buffer += '\t';
            // The null mark goes in unescaped, which tells it from a text, whose backslashes
            // bindText doubled.
            m_buffer += m_null[c] ? QByteArrayLiteral("\\N") : m_row[c];
            first = false;
        }
        m_buffer += '\n';
    }
    m_default.assign(m_default.size(), false);
    return m_buffer.size() < bufferBytes || sendBuffer();
}

// Must be called before the transaction is committed. With no row run there is no stream, and that
// is a success.
bool LogbookInsert::finish()
{
    return m_sqlite || endCopy();
}

bool LogbookInsert::beginCopy()
{
    // A column left to its default is not named at all, and the server fills it. Of id, log_id and
    // name with id left out, two are carried, and each row must then hold two fields.
    QStringList carried;
    for (std::size_t c = 0; c < m_default.size(); ++c)
        if (!m_default[c])
            carried << m_columns[int(c)];
    const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN%3")
                               .arg(m_table, carried.join(QStringLiteral(", ")),
                                   m_binary ? QStringLiteral(" (FORMAT binary)") : QString())
                               .toUtf8();
    PGresult *result = PQexec(m_server, sql.constData());
    const bool begun = PQresultStatus(result) == PGRES_COPY_IN;
    PQclear(result);
    if (!begun)
        return failed();
    // Set only once the server has agreed, so that endCopy() does not end a stream that was not
    // begun.
    m_streaming = true;
    m_copying = m_default;
    m_carried = qint16(carried.size());
    if (m_binary)
        m_buffer.append(binaryHeader, binaryHeaderBytes);
    return true;
}

// Success means libpq took the bytes; the server's verdict comes in endCopy(). The buffer is
// emptied on failure as well, so nothing is sent twice.
bool LogbookInsert::sendBuffer()
{
    const bool sent = m_buffer.isEmpty() || PQputCopyData(m_server, m_buffer.constData(), int(m_buffer.size())) == 1;
    m_buffer.clear();
    return sent || failed();
}

// Given failure, the server drops the stream's rows and the result is false. With no stream open
// it is true, which lets run() call it before the first row.
bool LogbookInsert::endCopy(const char *failure)
{
    if (!m_streaming)
        return true;
    if (m_binary && !failure)
        appendBig(m_buffer, qint16(-1));
    const bool sent = failure || sendBuffer();
    // Cleared before anything below can fail, so that the destructor does not end the same stream
    // again.
    m_streaming = false;
    if (PQputCopyEnd(m_server, sent ? failure : "not sent") != 1)
        return failed();
    // The server's word on the rows: a value it refuses is said here.
    bool done = sent && !failure;
    // Read until null even after an error: libpq takes no further command on the connection before
    // that. The first error is the one kept.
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
    // An earlier reason is kept, since what fails after it is often only its consequence.
    if (m_error.isEmpty())
        m_error = PostgresStatement::oneLine(PQerrorMessage(m_server));
    return false;
}
