// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKTABLEMODEL_H
#define LOGBOOKTABLEMODEL_H

#include "LogbookQuery.h"

#include "Logbook.h"

#include <QAbstractTableModel>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

class QTimer;

// The logbook's flights that the flier's query finds, in its order. SQL
// filters and sorts; the model holds the flights' ids in that order and
// reads the rows' values a page at a time as the table shows them, so
// that a season of 200,000 flights opens, filters and sorts in the time
// of one query. The flier's model, trim, notes and the log's date, site
// and notes are edited in place and saved at once. An edit is never
// dropped: one held up by another program's lock waits in the cell, shown
// as waiting, and is tried again until it is stored; one whose flight
// another window entered anew stays in the cell, marked not stored, to be
// stored again with Enter.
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
    // Edits waiting for a lock to be let go.
    [[nodiscard]] int waitingEdits() const;
    // Each waiting edit tried once more, waiting up to milliseconds.
    void retryEdits(int milliseconds);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sorted by SQL, on the column's own values.
    void sort(int column, Qt::SortOrder order) override;

signals:
    // A read or a write failed: why, in words.
    void failed(const QString &message);
    // The count of edits waiting for the logbook changed.
    void waitingChanged(int edits);
    // The logbook changed under an edit: its rows are to be read again.
    void readAgain();

private:
    struct Row
    {
        qint64 log = -1;
        LogbookFlightKey key;
        std::vector<QVariant> values; // as logbookColumns() orders them
    };
    // An edit not in the logbook yet: waiting for a lock, or refused
    // because its flight was entered anew since it was read.
    struct Held
    {
        LogbookFlightKey key; // the log's digest names a log's column
        QVariant value;
        bool waiting = true;
    };
    // Held edits by what they change: a flight's row, or a log's digest,
    // and the column.
    using HeldPlace = std::pair<QString, int>;
    [[nodiscard]] static HeldPlace placeOf(const LogbookFlightKey &key, int column);
    [[nodiscard]] const Held *held(const Row &row, int column) const;
    // Writes an edit; true once it is stored, or held.
    bool write(const LogbookFlightKey &key, int column, const QVariant &value, int waitMilliseconds);
    // The value shown anew in each row of the pages at hand that shows it:
    // for a log's column, each of its flights.
    void shownInPages(const LogbookFlightKey &key, int column, const QVariant *stored);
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
    std::map<HeldPlace, Held> m_held;
    QTimer *m_retry;
};

#endif
