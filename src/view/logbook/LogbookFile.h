// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKFILE_H
#define LOGBOOKFILE_H

#include <QCoreApplication>
#include <QString>
#include <atomic>

// An SQLite file read before the logbook changes anything in it: what it
// is by its marks, and whether its pages are whole. Each read is a
// connection of its own, read-only, its shared memory index only read and
// never a checkpoint on close, so that neither the file nor its
// write-ahead log changes by a byte: a database of another program is left
// as it was, and a damaged logbook is moved aside with the recent writes
// its log holds. Safe on any thread.
class LogbookFile
{
    Q_DECLARE_TR_FUNCTIONS(LogbookFile)

public:
    // The mark in SQLite's header that says a database is a logbook:
    // "altl".
    static constexpr int applicationId = 0x616C746C;
    // The last schema written before the mark was set: a database without
    // it is a logbook of its own by its version and its tables.
    static constexpr int lastUnmarkedVersion = 3;

    enum class Kind {
        Empty,   // no tables, no version, no mark: the logbook's to make
        Logbook, // marked, or an older logbook by its version and tables
        Foreign, // another program's database
        Unread   // not read: code and reason say why
    };

    // What the database at path is; for Unread, SQLite's result code and
    // words. A lock is waited for up to busyMilliseconds.
    static Kind kind(const QString &path, int busyMilliseconds, int &code, QString &reason);

    enum class Pages { Whole, Damaged, Unread };

    // SQLite's quick_check of every page of the database at path: for
    // Damaged, SQLite's first words of the damage; for Unread, its result
    // code and words. Given stop, the check ends soon once it is set, Unread.
    static Pages check(const QString &path, int &code, QString &reason, const std::atomic<bool> *stop = nullptr);
};

#endif
