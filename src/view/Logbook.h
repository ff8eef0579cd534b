// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOK_H
#define LOGBOOK_H

#include "Flights.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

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
};

// The flier's logbook: every flight of every log the viewer opened, in an
// SQLite database through Qt SQL, with the flier's own columns. A log is
// known by the digest of its bytes: opened again, or copied under another
// name, it adds nothing but the path it was seen at. Each write is one
// transaction; another viewer may have the same file open (write-ahead log,
// and a busy timeout). The schema is versioned (PRAGMA user_version), and a
// flight's numbers are columns named by the core's table of fields, a
// field added later adding its column on open.
class Logbook
{
    Q_DECLARE_TR_FUNCTIONS(Logbook)

public:
    // What kept a logbook from opening.
    enum class Failure { None, Locked, Broken, Other };

    // The schema this version writes.
    static constexpr int schemaVersion = 1;

    Logbook();
    ~Logbook();
    Logbook(const Logbook &) = delete;
    Logbook &operator=(const Logbook &) = delete;

    // logbook.sqlite in the application's data folder.
    static QString defaultPath();

    // Opens the logbook at path, made when there is none. Failure, with
    // the reason in words, when it is locked past the timeout, is not a
    // logbook or cannot be read.
    Failure open(const QString &path, QString &reason);
    void close();
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QSqlDatabase database() const;
    // How long a write waits for another window's; five seconds unless set
    // before open().
    void setBusyTimeout(int milliseconds) { m_busyMilliseconds = milliseconds; }

    // A broken file moved aside, as path.broken-DATE, never deleted; false
    // with reason if it cannot be.
    static bool moveAside(const QString &path, QString &reason);

    // Enters a log, or its flights anew when it is known: the flier's
    // columns go with the flight that starts at the same time, and those
    // of a flight no longer found go into the log's notes. One transaction;
    // false with the reason, and nothing written, if it fails.
    bool enter(const LogbookEntry &entry, QString &reason);

    // The flier's columns: per log "logged_on", "site" and "notes"; per
    // flight "model", "trim" and "notes". false, with reason, for another
    // column or a failed write.
    bool setLogColumn(qint64 log, const QString &column, const QVariant &value, QString &reason);
    bool setFlightColumn(qint64 flight, const QString &column, const QVariant &value, QString &reason);
    // A log and its flights gone from the logbook; the file is not touched.
    bool removeLog(qint64 log, QString &reason);
    // Where flight's log was seen and how it was entered; false, with
    // reason, for a flight the logbook does not hold.
    bool sighting(qint64 flight, LogbookSighting &seen, QString &reason) const;
    // The log a digest names; -1 for none.
    [[nodiscard]] qint64 logOf(const QByteArray &digest) const;

private:
    Failure connect(const QString &path, QString &reason);
    bool create(QString &reason);
    // enter()'s writes, inside its transaction.
    bool write(const LogbookEntry &entry, QString &reason);
    bool migrate(QString &reason);

    QString m_connection;
    QString m_path;
    int m_busyMilliseconds = 5000;
};

#endif
