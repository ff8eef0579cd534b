// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TABLEMODELS_H
#define TABLEMODELS_H

#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

class FlyOffRound;
class LogTab;
class QSplitter;
class QTableView;
struct Flight;
struct FlightField;
struct LogSummary;

// A read-only view of rows over model: whole rows chosen, several at once
// (a log's flights for their cards), and every row as high as the font, so
// that the view never measures rows, however many there are.
QTableView *tableView(QAbstractItemModel *model, QWidget *parent);

// Widens pane of splitter, which holds table, until table's columns up to
// lastColumn are in view, the pane taking at most share of the splitter's
// width; never narrows it. For a splitter on screen.
void widenToShow(QSplitter *splitter, int pane, const QTableView *table, int lastColumn, double share);

// A column of a table of flights: a field of the core's table, shown as
// its value or, for a time, as a clock time.
struct FlightColumn
{
    const FlightField *field;
    bool clock = false;

    [[nodiscard]] QString heading() const;
    [[nodiscard]] QString text(const Flight &flight) const;
};

// The columns named by key, with their form, in order; those of a setting
// (a round's maximum, a launch window) only under settings. A key that
// names no field is left out.
std::vector<FlightColumn> flightColumns(
    std::initializer_list<std::pair<const char *, bool>> columns, unsigned settings);

// The place among columns of the one that shows key as its value (not as a
// clock time); -1 for none.
int columnOfKey(const std::vector<FlightColumn> &columns, const char *key);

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
    // settings add the columns of a round's maximum and a launch window.
    void setFlights(const std::vector<Flight> *flights, unsigned settings = 0);
    // A log still being read: the flights found since, and a last row for
    // a flight in the air (nullptr for none), which must stay valid until
    // the next call; provisional: that flight is how the log would end if
    // the line stayed quiet. Rows are added, not the table made anew.
    void grow(std::vector<const Flight *> shownAfter, bool provisional = false);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The column that shows key as its value (not as a clock time); -1 for
    // none.
    [[nodiscard]] int columnOf(const char *key) const;

private:
    const std::vector<Flight> *m_flights = nullptr;
    std::vector<FlightColumn> m_columns;
    std::vector<const Flight *> m_shownAfter;
    bool m_provisional = false;
    int m_rows = 0;
    unsigned m_settings = 0;
};

// A log's summary, what altlog --summary counts, in a flier's words: clock
// times and metres, and the spikes beside the lowest and highest record.
class SummaryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SummaryTableModel(QObject *parent = nullptr);

    void setSummary(const LogSummary &summary, std::uint64_t spikes);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<std::pair<QString, QString>> m_rows;
};

// The flights of every open log, in the order of the tabs and then of the
// flights, each with a check box. A cell is made only when the view shows
// it, from the flights where their logs keep them.
class CompareTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Row
    {
        const LogTab *tab;
        std::size_t flight; // its index in the log
        bool checked;
    };
    // The two columns before the flights' fields.
    enum Column { Checked, Log, FirstField };
    // The role a column sorts by: numbers, not their text.
    static constexpr int sortRole = Qt::UserRole;

    explicit CompareTableModel(QObject *parent = nullptr);

    // settings show the columns of a round's maximum and a launch window.
    void setRows(std::vector<Row> rows, unsigned settings);
    [[nodiscard]] const Row &row(int i) const { return m_rows[std::size_t(i)]; }
    // The column that shows key as its value; -1 for none.
    [[nodiscard]] int columnOf(const char *key) const;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The user checked or unchecked row.
    void checkToggled(int row, bool checked);

private:
    std::vector<Row> m_rows;
    unsigned m_settings = 0;
    std::vector<FlightColumn> m_columns; // after Checked and Log
};

// An altitude fly-off in the ranking's order: the rank ("-" for none), the
// log as its card names it, the flight's numbers a jury reads, the maxed
// column saying "unproven" where the log cannot prove the maximum, and the
// note for the jury. Empty, with nothing ranked, when the round refuses.
class FlyOffTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FlyOffTableModel(QObject *parent = nullptr);

    // round must outlive the model or be replaced; nullptr for none.
    void setRound(const FlyOffRound *round);
    // The column that shows key as its value; -1 for none.
    [[nodiscard]] int columnOf(const char *key) const;
    enum Column { Rank, Log, FirstField };

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const FlyOffRound *m_round = nullptr;
    std::vector<FlightColumn> m_columns; // after Rank and Log, then the note
};

#endif
