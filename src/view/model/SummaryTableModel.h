// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SUMMARYTABLEMODEL_H
#define SUMMARYTABLEMODEL_H

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

struct LogSummary;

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

#endif
