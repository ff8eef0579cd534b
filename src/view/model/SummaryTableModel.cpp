// SPDX-License-Identifier: GPL-3.0-or-later

#include "SummaryTableModel.h"

#include "Summary.h"
#include "TimeText.h"

// Presents one log's summary as a table of two columns, a label and its value, one row per figure.
// setSummary turns the figures into finished text, and data only hands out those strings, so a
// later change to the summary shows only once setSummary is called again.
SummaryTableModel::SummaryTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void SummaryTableModel::setSummary(const LogSummary &summary, std::uint64_t spikes)
{
    // Attached views drop their indexes and read everything anew after the reset, so m_rows may
    // change freely until endResetModel.
    beginResetModel();
    m_rows.clear();
    // Heights come in tenths of a metre: 1234 becomes "123.4 m", -5 becomes "-0.5 m".
    const auto metres = [](int tenths) { return tr("%1 m").arg(QString::number(tenths / 10.0, 'f', 1)); };
    const auto count = [](std::uint64_t n) { return QString::number(quint64(n)); };
    // What altlog --summary counts, in a flier's words and clock times.
    m_rows.emplace_back(tr("records"), count(summary.records));
    m_rows.emplace_back(tr("left out (out of range)"), count(summary.dropped));
    m_rows.emplace_back(tr("bytes skipped"), count(summary.skippedBytes));
    m_rows.emplace_back(tr("cut short at the end"), summary.cut ? tr("yes") : tr("no"));
    m_rows.emplace_back(tr("clock steps back"), count(summary.stepsBack));
    // Without records the times and heights mean nothing, so those rows show a dash; the counts
    // still show 0.
    const bool any = summary.records > 0;
    const QString none = QStringLiteral("-");
    m_rows.emplace_back(tr("first record"),
        any ? tr("%1   %2").arg(clockTime(summary.firstSeconds), metres(summary.firstTenths)) : none);
    m_rows.emplace_back(tr("last record"), any ? clockTime(summary.lastSeconds) : none);
    // The extremes are of every record: a spike far off is one of them, so
    // the spikes stand beside them.
    m_rows.emplace_back(
        tr("lowest record"), any ? tr("%1 at %2").arg(metres(summary.minTenths), clockTime(summary.minSeconds)) : none);
    m_rows.emplace_back(tr("highest record"),
        any ? tr("%1 at %2").arg(metres(summary.maxTenths), clockTime(summary.maxSeconds)) : none);
    m_rows.emplace_back(tr("spikes among them"), count(spikes));
    endResetModel();
}

int SummaryTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and a table's cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SummaryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant SummaryTableModel::data(const QModelIndex &index, int role) const
{
    // isValid has ruled out negative rows, so the cast cannot wrap.
    if (!index.isValid() || std::size_t(index.row()) >= m_rows.size())
        return {};
    if (role == Qt::TextAlignmentRole && index.column() == 1)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const auto &row = m_rows[std::size_t(index.row())];
    return index.column() == 0 ? row.first : row.second;
}

QVariant SummaryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and other roles go to the base class, which numbers rows from 1.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? tr("what") : tr("value");
    return QAbstractTableModel::headerData(section, orientation, role);
}
