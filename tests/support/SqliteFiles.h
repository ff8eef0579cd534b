// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SQLITEFILES_H
#define SQLITEFILES_H

// An SQLite file as a crash or a bad disk leaves it: writes left in its
// write-ahead log, as a program that still had it open leaves them, and a
// page of the file itself overwritten; and which pages that log holds, so
// that a test knows the damage is what a reader sees.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>
#include <sqlite3.h>

// sql run on the database at path, its writes left in the write-ahead
// log; SQLite's words, empty when it ran.
inline QString leaveInLog(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QString said;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK
        || sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) != SQLITE_OK
        || sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        said = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return said;
}

// The page numbers the frames of the write-ahead log at path hold.
inline QList<quint32> pagesInLog(const QString &path)
{
    QFile log(path);
    QList<quint32> pages;
    if (!log.open(QIODevice::ReadOnly))
        return pages;
    const QByteArray bytes = log.readAll();
    if (bytes.size() < 32)
        return pages;
    const quint32 pageSize = qFromBigEndian<quint32>(bytes.constData() + 8);
    for (qsizetype frame = 32; frame + 24 <= bytes.size(); frame += 24 + qsizetype(pageSize))
        pages << qFromBigEndian<quint32>(bytes.constData() + frame);
    return pages;
}

// Page page (from 1) of the SQLite file at path, of pageSize bytes,
// overwritten with bytes that are no page; false if it cannot be.
inline bool damagePage(const QString &path, int page, int pageSize = 4096)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || file.size() < qint64(page) * pageSize)
        return false;
    QByteArray noise(pageSize, '\0');
    for (int i = 0; i < pageSize; ++i)
        noise[i] = char((i * 7 + 13) & 0xff);
    return file.seek(qint64(page - 1) * pageSize) && file.write(noise) == pageSize;
}

#endif
