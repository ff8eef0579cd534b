// SPDX-License-Identifier: GPL-3.0-or-later

#include "SqliteStatement.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <cstring>

// Runs one SQL statement through SQLite's own C interface, on the connection a QSqlDatabase
// already holds. The constructor prepares it; the caller then binds values and either calls run()
// once or next() until it returns false, with reset() before stepping through it again. Failures
// leave their text in m_error.
sqlite3 *SqliteStatement::handleOf(const QSqlDatabase &db)
{
    const QSqlDriver *driver = db.driver();
    const QVariant handle = driver ? driver->handle() : QVariant();
    // The type name is checked because the cast below trusts it; another driver's handle has
    // another type.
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
        // The message is taken first, since later calls on the connection may replace it.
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
    // SQLite numbers parameters from 1, not 0.
    int column = 1;
    for (const QVariant &value : values) {
        int bound = SQLITE_OK;
        const int type = value.userType();
        // Tested before the type: a null integer would otherwise be stored as 0.
        if (value.isNull()) {
            bound = sqlite3_bind_null(m_statement, column);
        } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
            || type == QMetaType::ULongLong || type == QMetaType::Bool) {
            bound = sqlite3_bind_int64(m_statement, column, value.toLongLong());
        } else if (type == QMetaType::Double) {
            bound = sqlite3_bind_double(m_statement, column, value.toDouble());
        } else {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as text is gone at the end of this
            // branch.
            bound = sqlite3_bind_text(m_statement, column, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        if (bound != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_handle));
            return false;
        }
        ++column;
    }
    return true;
}

// False means either the end of the rows or a failure; only a failure sets m_error.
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
    // Readies the statement for another run; bound values stay until bound anew.
    sqlite3_reset(m_statement);
    return done;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
}

QByteArray SqliteStatement::bytes(int column) const
{
    // The text is asked for before its length: this call may convert the value to UTF-8, and the
    // length must be that of the result.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return text ? QByteArray(text, sqlite3_column_bytes(m_statement, column)) : QByteArray();
}

QByteArray SqliteStatement::rawBytes(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // Nothing is copied: the bytes hold only until the next step, reset or the statement's end.
    return text ? QByteArray::fromRawData(text, sqlite3_column_bytes(m_statement, column)) : QByteArray();
}
