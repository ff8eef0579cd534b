// SPDX-License-Identifier: GPL-3.0-or-later

#include "SqliteStatement.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <cstring>

// Runs SQL straight through SQLite's C interface on the handle that a Qt connection owns. The
// handle is only borrowed, so the connection must stay open for as long as the statement lives;
// the prepared statement is this object's own and ends with it. A caller checks ok(), binds, then
// either calls next() until it is false and looks at error(), or calls run() once for each set of
// values.
sqlite3 *SqliteStatement::handleOf(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    // The type's name is compared before the cast below, which would misread another driver's
    // handle.
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

SqliteStatement::SqliteStatement(const QSqlDatabase &db, const QString &sql)
    : m_handle(handleOf(db))
{
    if (!m_handle) {
        m_error = QCoreApplication::translate("SqliteStatement", "the database driver is not SQLite's");
        return;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK) {
        // The message is taken at once, since later calls on the connection can replace it.
        m_error = QString::fromUtf8(sqlite3_errmsg(m_handle));
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

bool SqliteStatement::bind(const QVariantList &values)
{
    int column = 1;
    for (const QVariant &value : values) {
        const int kind = value.userType();
        // Null is tested first: a null QVariant still has a type, and a null integer would
        // otherwise be bound as 0. Types not named here are bound as their text.
        const bool done = value.isNull() ? bindNull(column)
            : kind == QMetaType::Int || kind == QMetaType::LongLong || kind == QMetaType::UInt
                || kind == QMetaType::ULongLong || kind == QMetaType::Bool
            ? bindInteger(column, value.toLongLong())
            : kind == QMetaType::Double ? bindNumber(column, value.toDouble())
                                        : bindText(column, value.toString().toUtf8());
        if (!done)
            return false;
        ++column;
    }
    return true;
}

bool SqliteStatement::bound(int code)
{
    if (code == SQLITE_OK)
        return true;
    m_error = QString::fromUtf8(sqlite3_errmsg(m_handle));
    return false;
}

bool SqliteStatement::bindNull(int column)
{
    return bound(sqlite3_bind_null(m_statement, column));
}

bool SqliteStatement::bindInteger(int column, qint64 value)
{
    return bound(sqlite3_bind_int64(m_statement, column, value));
}

bool SqliteStatement::bindNumber(int column, double value)
{
    return bound(sqlite3_bind_double(m_statement, column, value));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which bind() passes as a temporary that is gone
// before the statement runs.
bool SqliteStatement::bindText(int column, const QByteArray &utf8)
{
    // Most of the flier's columns are empty: nothing to copy.
    return bound(utf8.isEmpty()
            ? sqlite3_bind_text(m_statement, column, "", 0, SQLITE_STATIC)
            : sqlite3_bind_text(m_statement, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

bool SqliteStatement::next()
{
    const int stepped = sqlite3_step(m_statement);
    if (stepped == SQLITE_ROW)
        return true;
    if (stepped != SQLITE_DONE)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_handle));
    return false;
}

bool SqliteStatement::run()
{
    const bool done = sqlite3_step(m_statement) == SQLITE_DONE;
    if (!done)
        m_error = QString::fromUtf8(sqlite3_errmsg(m_handle));
    // The reset allows another run but keeps the bound values: a parameter not bound again has its
    // last one.
    sqlite3_reset(m_statement);
    return done;
}

QByteArray SqliteStatement::rawBytes(int column) const
{
    // The text is asked for before its length, because that call may convert the value and so
    // change its size. NULL gives an empty array.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return text ? QByteArray::fromRawData(text, sqlite3_column_bytes(m_statement, column)) : QByteArray();
}
