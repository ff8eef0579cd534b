// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKTABLEMODEL_H
#define LOGBOOKTABLEMODEL_H

#include "LogbookQuery.h"

#include "Logbook.h"
#include "LogbookWords.h"

#include <QAbstractTableModel>
#include <array>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

class QTimer;

// The logbook's flights that the flier's query finds, in its order. SQL
// filters and sorts; the model holds the flights' ids in that order and
// reads the rows' values a page at a time as the table shows them, so
// that a season of 200,000 flights opens, filters and sorts in the time
// of one query. A flight's cell of the flier's words (model, trim, notes)
// shows every word record that shares a record with the flight, its own
// (typed on the flight as it now stands) first and the others marked with
// the flight they were typed on; its editor holds its own alone. A log's
// row (its notes) shows the words that share no record with any of its
// flights now. An edit names the record it changes and the version it
// read, and is never dropped: one held up by another program's lock, a
// server out of reach or a full disk waits in its cell, shown as waiting,
// and is tried again until it is stored; one refused because another
// window or program changed the record stays in its cell (in its log's
// row where its flight is not found now), in red beside the text as it is
// now, until the flier stores it over that or drops it.
class LogbookTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit LogbookTableModel(QObject *parent = nullptr);

    // logbook must outlive the model or be replaced; nullptr for none.
    void setLogbook(Logbook *logbook);
    void setQuery(const LogbookQuery &query);
    [[nodiscard]] const LogbookQuery &query() const { return m_query; }
    // The rows found again, after the logbook changed.
    void refresh();

    // The flight and the log of row r; -1 for none.
    [[nodiscard]] qint64 flightOf(int r) const;
    [[nodiscard]] qint64 logOf(int r) const;
    [[nodiscard]] QString logNameOf(int r) const;
    // The row of a flight; -1 when the query does not find it.
    [[nodiscard]] int rowOfFlight(qint64 flight) const;
    // The column of key, as logbookColumns() names it; -1 for none.
    [[nodiscard]] static int columnOf(const char *key);
    // Edits waiting for the logbook: a lock, a server, a full disk.
    [[nodiscard]] int waitingEdits() const;
    // Of those, the ones waiting for room on a full disk.
    [[nodiscard]] int fullEdits() const;
    // Edits refused, kept in red until the flier stores or drops them.
    [[nodiscard]] int refusedEdits() const;
    // Each waiting edit tried once more, waiting up to milliseconds.
    void retryEdits(int milliseconds);

    // What the flier may do on a cell besides editing it: remove a word
    // typed on another flight, or store or drop an edit refused.
    struct Choice
    {
        enum class Act { Remove, Store, Drop };
        QString text;
        Act act = Act::Remove;
        QString place;    // the held edit's
        qint64 word = -1; // the record removed
        qint64 version = 0;
    };
    [[nodiscard]] std::vector<Choice> choicesAt(const QModelIndex &index) const;
    // Done; false, and said, where it is not.
    bool choose(const Choice &choice);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sorted by SQL, on the column's own values.
    void sort(int column, Qt::SortOrder order) override;

signals:
    // A read or a write failed, or an edit was refused: why, in words.
    void failed(const QString &message);
    // The edits held (waiting or refused) changed: there are edits waiting.
    void waitingChanged(int edits);
    // The logbook changed under an edit: its rows are to be read again.
    void readAgain();

private:
    struct Row
    {
        qint64 flight = -1;
        qint64 log = -1;
        QString digest; // the log's, in hex
        qint64 logVersion = 0;
        bool placed = false; // its records known
        qint64 first = 0, last = 0, start = 0;
        std::vector<QVariant> values; // as logbookColumns() orders them; a word's column its own record's
        // The words shown, by field: its own record first where it has one.
        std::array<std::vector<LogbookWord>, 3> words;
        std::vector<LogbookWord> adrift; // its log's, shown in its notes
    };
    // An edit not in the logbook yet.
    struct Held
    {
        enum class State { Waiting, Full, Refused };
        State state = State::Waiting;
        bool word = true;   // a word record's, else a log's (key.field its column)
        LogbookWordKey key; // what the edit names: the record and the version read
        QVariant value;
        LogbookWordNow now;  // refused: as the other left it
        bool adrift = false; // its flight is not among its log's now
        QString reason;
    };
    [[nodiscard]] static QString wordPlace(const LogbookWordKey &key);
    [[nodiscard]] static QString logPlace(qint64 log, const QString &column);
    // The key of row's own word record of field, as read.
    [[nodiscard]] static LogbookWordKey ownKey(const Row &row, int field);
    [[nodiscard]] const Held *heldAt(const QString &place) const;
    // The held edit shown in row's cell of column; nullptr for none.
    [[nodiscard]] const Held *held(const Row &row, int column) const;
    // Held word edits of row's log whose flight is not found now.
    [[nodiscard]] std::vector<const Held *> heldAdrift(const Row &row) const;
    [[nodiscard]] bool flightFound(const LogbookWordKey &key) const;
    // Writes an edit; true once it is stored, or held.
    bool write(const QString &place, Held edit, int waitMilliseconds);
    // The edit of row's cell of column, by the record it names and the
    // version read, and where it is held.
    [[nodiscard]] std::pair<QString, Held> editOf(const Row &read, int column) const;
    // A page's rows read into rows, those read before and gone since left
    // as they were; false where they cannot be read.
    bool readPage(int page, std::vector<Row> &rows) const;
    // The pages read again as they are shown: a word is shown on every
    // flight that shares its records.
    void shownAgain();
    [[nodiscard]] QVariant wordData(const Row &row, int column, int field, int role) const;
    [[nodiscard]] QVariant logNotesData(const Row &row, int column, int role) const;
    static constexpr int pageRows = 256;
    // Row r's values, its page read when it is not at hand; nullptr when
    // it cannot be read.
    const Row *row(int r) const;

    Logbook *m_logbook = nullptr;
    LogbookQuery m_query;
    std::vector<qint64> m_flights; // the ids, in the query's order
    // The pages read since the last refresh, by number; dropped whole when
    // too many are kept.
    mutable std::unordered_map<int, std::vector<Row>> m_pages;
    std::map<QString, Held> m_held;
    // What each cell's editor read as it opened, by flight and column.
    mutable std::map<std::pair<qint64, int>, std::pair<QString, Held>> m_read;
    QTimer *m_retry;
};

#endif
