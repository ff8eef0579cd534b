// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookWords.h"

#include "LogbookRows.h"
#include "TimeText.h"

#include <QCoreApplication>
#include <algorithm>

// Gives the word's text with the clock time of the flight it was typed on. With withField, field
// must be a valid index into fields(), because at() does no fallback.
QString LogbookWord::typedOn(bool withField) const
{
    const QString at = clockTime(double(startSeconds));
    if (!withField)
        return QCoreApplication::translate("LogbookWords", "%1 (typed on the flight at %2)").arg(text, at);
    const QString name = QCoreApplication::translate("LogbookColumn", LogbookWords::fields().at(field).toLatin1());
    // The three texts go in by one arg() call, so a "%2" that the flier typed in the text stays as
    // typed. Chained calls would replace it.
    return QCoreApplication::translate("LogbookWords", "%1 (%2, typed on the flight at %3)").arg(text, name, at);
}

// A field's place in this list is its number wherever a field is an int: 0 model, 1 trim, 2 notes.
// LogbookTableModel::Row::words has three slots in step with it, so a key added here needs a slot
// there.
const QStringList &LogbookWords::fields()
{
    static const QStringList keys {QStringLiteral("model"), QStringLiteral("trim"), QStringLiteral("notes")};
    return keys;
}

// Gives -1 for a key not in fields(); read() relies on that to pass over such records.
int LogbookWords::fieldOf(const QString &key)
{
    return int(fields().indexOf(key));
}

// An SQL expression for use where f is a flights row. An empty text never wins here, even the
// flight's own, whereas shownOn() keeps an own record that is empty. field is put into the SQL as
// it stands, so it must be one of the keys of fields().
QString LogbookWords::shownFirst(const QString &field)
{
    // Its own record, else the earliest; bounded by the longest anchor,
    // so that the index of a log's words is read from near the flight.
    return QStringLiteral(
        "COALESCE((SELECT w.text FROM words w WHERE w.log_id = f.log_id AND w.field = '%1' AND w.text <> '' "
        "AND w.first_record = f.first_record AND w.last_record = f.last_record LIMIT 1), "
        "(SELECT w.text FROM words w WHERE w.log_id = f.log_id AND w.field = '%1' AND w.text <> '' "
        "AND w.first_record BETWEEN f.first_record - (SELECT COALESCE(MAX(m.last_record - m.first_record), 0) "
        "FROM words m) AND f.last_record AND w.last_record >= f.first_record ORDER BY w.first_record, w.id LIMIT 1), "
        "(SELECT w.text FROM words w WHERE w.flight_id = f.id AND w.field = '%1' AND w.first_record IS NULL "
        "AND w.text <> '' ORDER BY w.id LIMIT 1), '')")
        .arg(field);
}

// Two ranges share a record when each starts no later than the other ends. The lower bound with
// longest only narrows the index search, so longest must be no less than last minus first of any
// flight in the log, or flights are missed. With longest 30 and a word on 100 to 110, flights
// starting from 70 to 110 are looked at, and one on 80 to 105 passes.
QString LogbookWords::sharesARecord(const QString &w, const QString &longest)
{
    return QStringLiteral("o.log_id = %1.log_id AND o.first_record BETWEEN %1.first_record - %2 AND %1.last_record "
                          "AND o.last_record >= %1.first_record")
        .arg(w, longest);
}

// A word with records is adrift when no flight of its log shares one; a word without them, when it
// names no flight or one whose row is gone. The outer brackets let the condition stand beside
// others.
QString LogbookWords::isAdrift(const QString &w, const QString &longest)
{
    return QStringLiteral("((%1.first_record IS NOT NULL AND NOT EXISTS (SELECT 1 FROM flights o WHERE %2)) OR "
                          "(%1.first_record IS NULL AND (%1.flight_id IS NULL OR NOT EXISTS (SELECT 1 FROM flights q "
                          "WHERE q.id = %1.flight_id))))")
        .arg(w, sharesARecord(w, longest));
}

// matches is a condition on w, and logsMatching a SELECT of log ids alone, as it begins the list
// inside IN. The columns of m keep the names they have in words, so that the two helpers above
// work on m as on w. UNION ALL keeps repeats: a flight can come out more than once.
QString LogbookWords::flightsFound(const QString &matches, const QString &logsMatching)
{
    // The records that match read once, with the longest flight of their
    // log; then the flights that share a record with one, the row a word
    // of schema 1 names, and every flight of a log that matches or shows a
    // word that matches in its row. Each one look at an index.
    return QStringLiteral(
        "WITH m AS MATERIALIZED (SELECT w.log_id, w.first_record, w.last_record, w.flight_id, l.longest "
        "FROM words w JOIN logs l ON l.id = w.log_id WHERE %1) "
        "SELECT o.id FROM m JOIN flights o ON %4 "
        "UNION ALL SELECT m.flight_id FROM m WHERE m.first_record IS NULL AND m.flight_id IS NOT NULL "
        "UNION ALL SELECT a.id FROM flights a WHERE a.log_id IN (%2 UNION ALL SELECT m.log_id FROM m WHERE %3)")
        .arg(matches, logsMatching, isAdrift(QStringLiteral("m"), QStringLiteral("m.longest")),
            sharesARecord(QStringLiteral("m"), QStringLiteral("m.longest")));
}

// Empty logs means every log, and a negative field every field. What was held before is dropped
// first, so pointers from shownOn() and adriftOf() end with the next read. On failure reason is
// set and the words held may be none or only some.
bool LogbookWords::read(
    const QSqlDatabase &db, const std::vector<qint64> &logs, int field, bool markAdrift, QString &reason)
{
    m_logs.clear();
    QStringList conditions;
    QVariantList values;
    if (!logs.empty()) {
        // Three logs repeat to ", ?, ?, ?", and mid(2) cuts the leading comma and space to leave
        // "?, ?, ?".
        conditions
            << QStringLiteral("w.log_id IN (%1)").arg(QString(QStringLiteral(", ?")).repeated(int(logs.size())).mid(2));
        for (const qint64 log : logs)
            values << log;
    }
    // The values are bound by position, so they are appended in the order of their conditions: the
    // logs, then the field.
    if (field >= 0) {
        conditions << QStringLiteral("w.field = ?");
        values << fields().at(field);
    }
    // A word of a flight kept before its records were known is adrift once
    // its row is gone.
    const QString adrift = markAdrift ? QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END")
                                            .arg(isAdrift(QStringLiteral("w"), QStringLiteral("g.longest")))
                                      : QStringLiteral("0");
    // The order by first_record within a log is what the binary search in shownOn() rests on.
    LogbookRows rows(db,
        QStringLiteral("SELECT w.id, w.version, w.log_id, w.field, w.first_record, w.last_record, w.flight_id, "
                       "w.start_seconds, w.text, %1 FROM words w JOIN logs g ON g.id = w.log_id%2 "
                       "ORDER BY w.log_id, w.first_record, w.id")
            .arg(adrift,
                conditions.isEmpty() ? QString()
                                     : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "))));
    if (!rows.ok() || !rows.bind(values)) {
        reason = rows.error();
        return false;
    }
    while (rows.next()) {
        LogbookWord word;
        word.id = rows.integer(0);
        word.version = rows.integer(1);
        word.log = rows.integer(2);
        word.field = fieldOf(QString::fromUtf8(rows.text(3)));
        if (word.field < 0)
            continue;
        word.anchored = !rows.isNull(4) && !rows.isNull(5);
        word.first = word.anchored ? rows.integer(4) : 0;
        word.last = word.anchored ? rows.integer(5) : 0;
        word.flight = rows.isNull(6) ? -1 : rows.integer(6);
        word.startSeconds = rows.integer(7);
        word.text = QString::fromUtf8(rows.text(8));
        word.adrift = rows.integer(9) != 0;
        OfLog &of = m_logs[word.log];
        if (word.anchored) {
            // Taken over the words read, of every field, so shownOn() can start its search far
            // enough back for the longest of them.
            of.longest = std::max(of.longest, word.last - word.first);
            of.anchored.push_back(std::move(word));
        } else {
            of.unanchored.push_back(std::move(word));
        }
    }
    // The loop ends both at the last row and on an error; only the error text tells them apart.
    if (!rows.error().isEmpty()) {
        reason = rows.error();
        return false;
    }
    return true;
}

// Looks only among words with records for a placed flight, and only among those without for any
// other. The flight's own record comes first, even with an empty text; others are left out when
// empty.
std::vector<const LogbookWord *> LogbookWords::shownOn(
    qint64 log, qint64 flight, bool placed, qint64 first, qint64 last, int field) const
{
    std::vector<const LogbookWord *> shown;
    const auto found = m_logs.find(log);
    if (found == m_logs.end())
        return shown;
    const OfLog &of = found->second;
    const auto take = [&](const LogbookWord &word) {
        if (word.field != field || !word.shownOn(flight, placed, first, last))
            return;
        if (word.ownOf(flight, placed, first, last))
            shown.insert(shown.begin(), &word);
        else if (!word.text.isEmpty())
            shown.push_back(&word);
    };
    // With a longest span of 40 and a flight on 100 to 120, the walk starts at the first word from
    // record 60 on and stops at the first past 120. A word on 65 to 90 is passed on the way, so
    // take() still tests each one.
    if (placed) {
        // A word that shares a record starts no earlier than the longest
        // anchor before the flight's first record.
        const auto from = std::lower_bound(of.anchored.begin(), of.anchored.end(), first - of.longest,
            [](const LogbookWord &word, qint64 record) { return word.first < record; });
        for (auto word = from; word != of.anchored.end() && word->first <= last; ++word)
            take(*word);
    } else {
        for (const LogbookWord &word : of.unanchored)
            take(word);
    }
    return shown;
}

// Finds words only after a read() with markAdrift, since otherwise none is marked.
std::vector<const LogbookWord *> LogbookWords::adriftOf(qint64 log) const
{
    std::vector<const LogbookWord *> adrift;
    const auto found = m_logs.find(log);
    if (found == m_logs.end())
        return adrift;
    for (const auto *list : {&found->second.anchored, &found->second.unanchored})
        for (const LogbookWord &word : *list)
            if (word.adrift && !word.text.isEmpty())
                adrift.push_back(&word);
    // Words with and without records come from two lists, so they are put in one order here; the
    // id settles equal start times, which std::sort would leave in no fixed order.
    std::sort(adrift.begin(), adrift.end(), [](const LogbookWord *a, const LogbookWord *b) {
        return a->startSeconds != b->startSeconds ? a->startSeconds < b->startSeconds : a->id < b->id;
    });
    return adrift;
}
