// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKTABLEMODEL_H
#define LOGBOOKTABLEMODEL_H

#include "LogbookQuery.h"

#include <QAbstractTableModel>
#include <unordered_map>
#include <vector>

class Logbook;

// The logbook's flights that the flier's query finds, in its order. SQL
// filters and sorts; the model holds the flights' ids in that order and
// reads the rows' values a page at a time as the table shows them, so
// that a season of 200,000 flights opens, filters and sorts in the time
// of one query. The flier's model, trim, notes and the log's date are
// edited in place and saved at once.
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

private:
    struct Row
    {
        qint64 log = -1;
        std::vector<QVariant> values; // as logbookColumns() orders them
    };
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
};

#endif
