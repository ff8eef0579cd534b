// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TABLEMODELS_H
#define TABLEMODELS_H

#include <QAbstractTableModel>
#include <QStringList>
#include <utility>
#include <vector>

class QTableView;
struct Flight;
struct LogSummary;

// A read-only view of rows over model: whole rows chosen, several at once
// (a log's flights for their cards), and every row as high as the font, so
// that the view never measures rows, however many there are.
QTableView *tableView(QAbstractItemModel *model, QWidget *parent);

// A log's flights, with the values of altlog -F's table: first what a flier
// reads (the flight, its start as a clock time, duration, at most, max
// height, landed, and a round's maximum), then the hours and the rest. It
// reads the flights where they are kept: a change of the heights resets it
// once, and a cell is made only when the view shows it.
class FlightsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FlightsTableModel(QObject *parent = nullptr);

    // flights must outlive the model or be replaced; nullptr for none.
    // withMax adds the columns of a round's maximum.
    void setFlights(const std::vector<Flight> *flights, bool withMax = false);
    // A log still being read: the flights found since, and a last row for
    // a flight in the air (nullptr for none), which must stay valid until
    // the next call. Rows are added, not the table made anew.
    void grow(const Flight *inAir);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // A column shown, as one of all the columns.
    [[nodiscard]] int columnOf(int column) const;

    const std::vector<Flight> *m_flights = nullptr;
    const Flight *m_inAir = nullptr;
    int m_rows = 0;
    bool m_withMax = false;
    QStringList m_headers;
};

// A log's summary as field and value, with the names and values of altlog
// --summary -f csv.
class SummaryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SummaryTableModel(QObject *parent = nullptr);

    void setSummary(const QByteArray &log, const LogSummary &summary);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<std::pair<QString, QString>> m_rows;
};

#endif
