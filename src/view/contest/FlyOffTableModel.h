// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLYOFFTABLEMODEL_H
#define FLYOFFTABLEMODEL_H

#include "FlightColumn.h"

#include <QAbstractTableModel>
#include <vector>

class FlyOffRound;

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
