// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOK_H
#define LOGBOOK_H

#include "Flights.h"
#include "LogbookEngine.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class LogModel;
class QSqlQuery;

// A log as the logbook enters it.
struct LogbookEntry
{
    QByteArray digest; // SHA-256 of the log's bytes
    QString path;      // where it was seen; empty for none (standard input, a FIFO)
    QString name;      // the file's name, or what it was ("standard input")
    qint64 size = 0;
    // A capture's own date; for a file, its modification date, which the
    // flier may set otherwise.
    QDateTime date;
    QString source;        // "file", "capture" or "standard input"
    bool cutShort = false; // a capture whose writing failed: only what it holds
    FlightRules rules;
    std::vector<Flight> flights;
    // Each flight's first and last airborne record, by their place among
    // the log's valid records: what a flight is known by, as its start
    // second is not (a clock that restarts gives two flights one start).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;

    // The rules, flights and spans as model finds them.
    void takeFlights(const LogModel &model);
};

// A flier's word (a flight's model, trim or notes) as a window read it: the
// word record that holds it and the version read, -1 where the flight had
// none; and the anchor a new record takes: its log, and the first and last
// airborne record of the flight as it stood when the word was typed.
struct LogbookWordKey
{
    qint64 log = -1;
    // The log's digest, in hex: a log removed and another entered may take
    // its id.
    QString digest;
    QString field; // "model", "trim" or "notes"; a log's column for its words
    qint64 id = -1;
    qint64 version = 0;
    // Null for a flight kept before the logbook knew its records (schema
    // 1), which flight then names until its log is entered again.
    QVariant firstRecord, lastRecord;
    qint64 flight = -1;
    // The flight's start: what a word shown on another flight is said to
    // have been typed at.
    qint64 startSeconds = 0;
};

// A word record, or a log's word, as a write left it or, where the write
// was refused, as another window or program left it: id -1 where there is
// none (removed, or never made).
struct LogbookWordNow
{
    qint64 id = -1;
    qint64 version = 0;
    QString text;
};

// Where a flight's log was seen, newest first, and the settings its flights
// were entered with: what opens it again.
struct LogbookSighting
{
    QStringList paths;
    QString name;
    QByteArray digest; // SHA-256, as bytes
    FlightRules rules;
    std::uint32_t startSeconds = 0;
    qint64 firstRecord = -1; // -1 where the logbook has none
};

// The flier's logbook: every flight of every log the viewer opened, in an
// SQLite file or a club's PostgreSQL database through Qt SQL, with the
// flier's own columns. A log is
// known by the digest of its bytes: opened again, or copied under another
// name, it adds nothing but the path it was seen at. Each write is one
// transaction; another viewer may have the same logbook open, and waits for
// a write's lock. The schema is versioned, and a
// flight's numbers are columns named by the core's table of fields, a
// field added later adding its column on open.
class Logbook
{
    Q_DECLARE_TR_FUNCTIONS(Logbook)

public:
    using Failure = LogbookFailure;
    // What came of a write: stored; refused because another window or
    // program changed what it names since it was read (its version is not
    // the one read, or a record was made for it meanwhile); refused because
    // what it names is gone (its log removed, its word record removed);
    // held up by another program's lock or a server out of reach, or by a
    // full disk, each to try again; failed otherwise.
    enum class Write { Stored, Changed, Gone, Busy, Full, Failed };

    // A write held up by another program's lock is tried again this often,
    // each try waiting this long, so that the window never freezes for the
    // whole timeout.
    static constexpr int retryEveryMilliseconds = 1000;
    static constexpr int retryWaitMilliseconds = 100;

    // The schema this version writes.
    static constexpr int schemaVersion = 4;

    Logbook();
    ~Logbook();
    Logbook(const Logbook &) = delete;
    Logbook &operator=(const Logbook &) = delete;

    // logbook.sqlite in the application's data folder.
    static QString defaultPath();

    // When a file's pages are read through for damage: as it is opened,
    // or later by whoever opened it, off the window's thread (see
    // pagesWhole()).
    enum class Check { Now, Later };

    // Opens the logbook at path, made when there is none. A file is read
    // first without a byte changed, and written only when it is new,
    // empty, or a logbook by its marks. Failure, with the reason in words,
    // when it is locked past the timeout, is not a logbook (another
    // program's database is never Broken, so never moved aside), is
    // damaged or cannot be read. With Check::Later, nothing of its
    // write-ahead log is folded into the file until pagesWhole().
    Failure open(const QString &path, QString &reason, Check check = Check::Now);
    // The file's pages found whole after open(path, reason, Check::Later):
    // its write-ahead log is folded in again as SQLite does.
    void pagesWhole();
    // Opened with Check::Later on a file that was there: its pages are to
    // be read through (LogbookFile::check) before pagesWhole().
    [[nodiscard]] bool pagesHeld() const { return m_held; }
    void close();
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QSqlDatabase database() const;
    // How long a write waits for another window's; five seconds unless set
    // before open().
    void setBusyTimeout(int milliseconds) { m_busyMilliseconds = milliseconds; }

    // A broken file moved aside, as path.broken-DATE, never deleted, its
    // write-ahead log and that log's index beside it as they were; false
    // with reason if it cannot be. aside: where it went.
    static bool moveAside(const QString &path, QString &reason, QString *aside = nullptr);

    // Enters a log, or its flights anew when it is known with other
    // settings or other flights: only the numbers the flights rule finds
    // are written, never a flier's word, which stays in its own record
    // anchored to the records it was typed on. A word of a flight kept
    // before its records were known is anchored once, to the flight of its
    // start second. A known log with its settings and flights as kept gains
    // only where it was seen. One transaction; nothing written if it fails.
    // waitMilliseconds: how long to wait for another program's lock; -1 for
    // the timeout.
    Write enter(const LogbookEntry &entry, QString &reason, int waitMilliseconds = -1);
    // The settings a log's flights were last entered with; false for a
    // log the logbook does not hold.
    bool keptRules(const QByteArray &digest, FlightRules &rules) const;

    // A flier's word written by compare and set: key's record changed only
    // if its version is still the one read, and its version bumped; a new
    // record, for key's anchor, made only if none was made meanwhile.
    // Changed or Gone otherwise, nothing written; now holds the record as
    // it is after the write, or as the other left it.
    Write setWord(const LogbookWordKey &key, const QString &text, LogbookWordNow &now, QString &reason,
        int waitMilliseconds = -1);
    // A word record removed, by compare and set as above.
    Write removeWord(qint64 id, qint64 version, LogbookWordNow &now, QString &reason, int waitMilliseconds = -1);
    // A log's words, by compare and set on the log's version read: log's
    // field "logged_on" (a date, typed as 2026-06-14 or in the locale's
    // short form), "site" or "notes". Failed, with reason, for another
    // column or a date that is none.
    Write setLogColumn(const LogbookWordKey &log, const QVariant &value, LogbookWordNow &now, QString &reason,
        int waitMilliseconds = -1);
    // The word record of field anchored on flight as it stands now, read
    // to be written; an anchor without a record (id -1) where it has none,
    // and log -1 for a flight the logbook does not hold.
    [[nodiscard]] LogbookWordKey wordKey(qint64 flight, const QString &field) const;
    // A log's version, as its words were last written; -1 for none.
    [[nodiscard]] qint64 logVersion(qint64 log) const;
    // A count of other connections' writes: changed, another window or
    // flier wrote.
    // A server's connection lost is made again here, as the tab asks
    // often: what changed meanwhile is then read again.
    [[nodiscard]] qint64 dataVersion();
    // A consistent copy at path, written while the logbook is in use;
    // false, with reason, if it cannot be.
    bool backUp(const QString &path, QString &reason) const;
    // A log and its flights gone from the logbook; the file is not touched.
    bool removeLog(qint64 log, QString &reason);
    // Where flight's log was seen and how it was entered; false, with
    // reason, for a flight the logbook does not hold.
    bool sighting(qint64 flight, LogbookSighting &seen, QString &reason) const;
    // The log a digest names; -1 for none.
    [[nodiscard]] qint64 logOf(const QByteArray &digest) const;

    // body run in one write transaction, with the write lock taken after
    // waiting waitMilliseconds for another's (-1: the timeout): committed
    // if it returns Stored, else rolled back. Busy where the lock was not
    // had, or the server was lost; the connection is made again first.
    Write inWrite(QString &reason, int waitMilliseconds, const std::function<Write(QString &)> &body);
    // The last write found the server gone, and could not reach it again.
    [[nodiscard]] bool serverLost() const { return m_lost; }
    // What the logbook's engine does its own way; nullptr until open.
    [[nodiscard]] const LogbookEngine *engine() const { return m_engine.get(); }

private:
    Failure connect(const QString &path, QString &reason, Check check);
    // What an SQLite file holds, read before anything is written to it.
    Failure readFirst(const QString &path, Check check, bool &existing, QString &reason) const;
    bool create(QString &reason);
    // enter()'s writes, inside its transaction.
    bool write(const LogbookEntry &entry, QString &reason);
    bool migrate(QString &reason);
    // The statements that bring the logbook to this version's schema.
    // fill: Find's folded columns of the logs are new, and to be filled
    // in; words: the flights' words are to move into word records.
    bool stepsMissing(QStringList &missing, bool &fill, bool &words, QString &reason);
    bool fillFolded(QString &reason);
    // The connection made again, after a server went away; false while it
    // cannot be.
    bool reconnect();
    // The words of the log's flights kept before their records were known,
    // anchored to the flights entry finds at their start seconds.
    bool anchorPending(qint64 log, const LogbookEntry &entry, QString &reason);
    // The flights' words of an older logbook, inside migrate(): each
    // flight's become word records anchored to its records.
    bool wordsFromFlights(QString &reason);
    // What a failed statement inside a write means for the edit: a full
    // disk waits, as a lock does.
    [[nodiscard]] Write failedWrite(const QSqlError &error) const;

    QString m_connection;
    QString m_path;
    // What its engine does its own way; set by open().
    std::unique_ptr<LogbookEngine> m_engine;
    int m_busyMilliseconds = 5000;
    bool m_lost = false;
    bool m_held = false;
};

#endif
