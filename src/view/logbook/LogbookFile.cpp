// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookFile.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <sqlite3.h>

namespace {

// A read-only connection to one file, closed without a checkpoint.
class ReadOnly
{
public:
    explicit ReadOnly(const QString &path)
    {
        // As a URI, a file's name that holds ? or # encoded. Without a
        // write-ahead log or its index beside it, the file alone is all
        // there is, and no connection is in it (one would have made the
        // index): read as it is, no index made. With both, the index is
        // only read. With a log and no index (a writer in SQLite's
        // exclusive mode, or a crash), SQLite makes the index, and reads
        // the file and the log.
        const QString file = QFileInfo(path).absoluteFilePath();
        const bool log = QFileInfo::exists(file + QStringLiteral("-wal"));
        const bool index = QFileInfo::exists(file + QStringLiteral("-shm"));
        QByteArray uri = QUrl::fromLocalFile(file).toEncoded();
        if (index)
            uri += QByteArrayLiteral("?mode=ro&readonly_shm=1");
        else if (log)
            uri += QByteArrayLiteral("?mode=ro");
        else
            uri += QByteArrayLiteral("?mode=ro&immutable=1");
        m_code = sqlite3_open_v2(uri.constData(), &m_handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (m_handle)
            sqlite3_db_config(m_handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    ~ReadOnly() { sqlite3_close(m_handle); }
    ReadOnly(const ReadOnly &) = delete;
    ReadOnly &operator=(const ReadOnly &) = delete;

    [[nodiscard]] sqlite3 *handle() const { return m_code == SQLITE_OK ? m_handle : nullptr; }
    // SQLite's code and words for the last failure.
    [[nodiscard]] int code() const { return m_handle ? sqlite3_extended_errcode(m_handle) : m_code; }
    [[nodiscard]] QString words() const
    {
        return m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString::fromUtf8(sqlite3_errstr(m_code));
    }

    // The first column of sql's rows as text; false on a failure.
    bool rows(const char *sql, QStringList &values) const
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr) != SQLITE_OK)
            return false;
        values.clear();
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            values << QString::fromUtf8(text ? text : "");
        }
        sqlite3_finalize(statement);
        return step == SQLITE_DONE;
    }

private:
    sqlite3 *m_handle = nullptr;
    int m_code = SQLITE_OK;
};

} // namespace

LogbookFile::Kind LogbookFile::kind(const QString &path, int busyMilliseconds, int &code, QString &reason)
{
    const ReadOnly file(path);
    QStringList mark, version, tables;
    if (file.handle())
        sqlite3_busy_timeout(file.handle(), busyMilliseconds);
    if (!file.handle() || !file.rows("PRAGMA application_id", mark) || !file.rows("PRAGMA user_version", version)
        || !file.rows("SELECT name FROM sqlite_master WHERE type = 'table'", tables) || mark.size() != 1
        || version.size() != 1) {
        code = file.code();
        reason = file.words();
        return Kind::Unread;
    }
    // The mark is read as SQLite's signed 32-bit integer.
    if (mark.first().toLongLong() == applicationId)
        return Kind::Logbook;
    if (mark.first().toLongLong() != 0)
        return Kind::Foreign;
    const int schema = version.first().toInt();
    if (schema == 0 && tables.isEmpty())
        return Kind::Empty;
    const QSet<QString> held(tables.begin(), tables.end());
    const bool ownTables = held.contains(QStringLiteral("logs")) && held.contains(QStringLiteral("paths"))
        && held.contains(QStringLiteral("flights"));
    return schema >= 1 && schema <= lastUnmarkedVersion && ownTables ? Kind::Logbook : Kind::Foreign;
}

LogbookFile::Pages LogbookFile::check(const QString &path, int &code, QString &reason, const std::atomic<bool> *stop)
{
    const ReadOnly file(path);
    if (stop && file.handle())
        sqlite3_progress_handler(
            file.handle(), 100, [](void *flag) { return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic<bool> *>(stop));
    QStringList said;
    const bool read = file.handle() && file.rows("PRAGMA quick_check", said);
    if (read && said == QStringList {QStringLiteral("ok")})
        return Pages::Whole;
    // Damage listed, its lines under a heading of the database's, or
    // found before the first line of it.
    said = said.join(QLatin1Char('\n')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    said.removeAll(QStringLiteral("ok"));
    said.removeAll(QStringLiteral("*** in database main ***"));
    code = read ? SQLITE_CORRUPT : file.code();
    if (code == SQLITE_INTERRUPT) {
        reason = file.words();
        return Pages::Unread;
    }
    if (!said.isEmpty() || (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB) {
        reason = said.isEmpty() ? file.words() : said.first();
        return Pages::Damaged;
    }
    reason = file.words();
    return Pages::Unread;
}
