// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKWORDS_H
#define LOGBOOKWORDS_H

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

// A flier's word record as read for what the logbook shows.
struct LogbookWord
{
    qint64 id = -1;
    qint64 version = 0;
    qint64 log = -1;
    int field = 0; // its place in LogbookWords::fields()
    // The records of the flight it was typed on, as that flight stood; a
    // word of a flight kept before its records were known has none, and
    // names that flight's row (flight) until its log is entered again.
    bool anchored = false;
    qint64 first = 0, last = 0;
    qint64 flight = -1;
    qint64 startSeconds = 0;
    QString text;
    // It shares no record with any flight of its log as entered now, nor
    // names one: shown in its log's row.
    bool adrift = false;

    // Whether it is the word of a flight of these records, or of that row.
    [[nodiscard]] bool ownOf(qint64 flightId, bool placed, qint64 from, qint64 to) const
    {
        return placed ? anchored && first == from && last == to : !anchored && flight == flightId;
    }
    // Whether a flight of these records, or that row, shows it.
    [[nodiscard]] bool shownOn(qint64 flightId, bool placed, qint64 from, qint64 to) const
    {
        return placed ? anchored && first <= to && last >= from : !anchored && flight == flightId;
    }
    // "Ahi (typed on the flight at 10:03:20)", as a flight that is not its
    // own shows it; with its field's name, as its log's row shows it.
    [[nodiscard]] QString typedOn(bool withField = false) const;
};

// The word records of some logs, read at once, and which of them each
// flight shows: every record that shares a record with it, its own (the
// same first and last record) first, then by their first records, as a
// flight never overlaps another of its log but words typed with other
// settings do. Empty texts are no word shown, though a flight's own empty
// record is still its own.
class LogbookWords
{
public:
    // The flier's words of a flight: "model", "trim", "notes".
    static const QStringList &fields();
    // The place of key in fields(); -1 for none.
    static int fieldOf(const QString &key);
    // SQL over flights f: the text of field that stands for the flight
    // where one word must (its sort, its chart's series): its own record,
    // else the earliest it shows; '' for none.
    static QString shownFirst(const QString &field);
    // SQL over a flight o: it shares a record with the word record w. A
    // flight that does starts within w's records, or at most longest (its
    // log's longest flight, in records) before them: one range of the
    // index of a log's flights.
    static QString sharesARecord(const QString &w, const QString &longest);
    // SQL that holds where the word record w shows in its log's row.
    static QString isAdrift(const QString &w, const QString &longest);
    // SQL: the ids of the flights that show a word record w for which
    // matches holds, and of the logs logsMatching selects; a flight may
    // come more than once.
    static QString flightsFound(const QString &matches, const QString &logsMatching);

    // The words of logs (of every log where it is empty), of field only
    // (every field where -1); adrift marked where asked. false, with
    // reason, if they cannot be read.
    bool read(const QSqlDatabase &db, const std::vector<qint64> &logs, int field, bool markAdrift, QString &reason);

    // Those of field shown on a flight: its own first, if it has one.
    [[nodiscard]] std::vector<const LogbookWord *> shownOn(
        qint64 log, qint64 flight, bool placed, qint64 first, qint64 last, int field) const;
    // Those of log shown in its row: sharing no record with its flights.
    [[nodiscard]] std::vector<const LogbookWord *> adriftOf(qint64 log) const;

private:
    struct OfLog
    {
        std::vector<LogbookWord> anchored; // by first record
        std::vector<LogbookWord> unanchored;
        qint64 longest = 0; // the longest anchor, in records
    };
    std::unordered_map<qint64, OfLog> m_logs;
};

#endif
