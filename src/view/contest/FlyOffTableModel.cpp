// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlyOffTableModel.h"

#include "FlightFields.h"
#include "Flights.h"
#include "FlyOff.h"
#include "FlyOffRound.h"

#include <cstring>

// Presents a ranked fly-off round as a read-only table. setRound() keeps a pointer to the round
// and works out the field columns from its settings; the other methods answer from these two and
// hold no copy of the entries. Columns run rank, log, the fields from FirstField on, then the
// note, and every method that maps a column must keep to that order. With no round the table has
// neither rows nor columns.
FlyOffTableModel::FlyOffTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void FlyOffTableModel::setRound(const FlyOffRound *round)
{
    beginResetModel();
    // A refused round is held as none, so the other methods need to test only the pointer.
    m_round = round && round->refusal().isEmpty() ? round : nullptr;
    m_columns = m_round
        ? flightColumns(
            {{"flight", false}, {"start_hours", true}, {"duration", false}, {"maxed", false}, {"height_at_max", false},
                {"height_at_max_rounded", false}, {"signature", false}, {"signature_ok", false}},
            m_round->settings())
        : std::vector<FlightColumn>();
    endResetModel();
}

// Turns a field's place among the fields into a table column: field 3 is column 5, after rank and
// log.
int FlyOffTableModel::columnOf(const char *key) const
{
    const int column = columnOfKey(m_columns, key);
    return column < 0 ? -1 : FirstField + column;
}

int FlyOffTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_round ? 0 : int(m_round->entries().size());
}

// With six fields this gives 2 + 6 + 1 = 9 columns, the note being column 8.
int FlyOffTableModel::columnCount(const QModelIndex &parent) const
{
    // Rank, Log, the fields, and the note.
    return parent.isValid() || !m_round ? 0 : FirstField + int(m_columns.size()) + 1;
}

QVariant FlyOffTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_round || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const auto row = std::size_t(index.row());
    const int column = index.column();
    const int note = FirstField + int(m_columns.size());
    if (role == Qt::TextAlignmentRole)
        return column == Log || column == note ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                               : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const FlyOffEntry &entry = m_round->entries()[row];
    // Rank 0 marks a flight without a place.
    if (column == Rank)
        return entry.rank ? QString::number(quint64(entry.rank)) : QStringLiteral("-");
    if (column == Log)
        return m_round->withRoster()
            ? flyOffCompetitor(*m_round, row) + QStringLiteral(" · ") + flyOffLogName(m_round->logOf(row))
            : flyOffLogName(m_round->logOf(row));
    if (column == note)
        return QString::fromUtf8(flyOffNote(entry));
    // Rank, log and note have returned by now, so the column less FirstField is an index into
    // m_columns.
    const FlightColumn &shown = m_columns[std::size_t(column - FirstField)];
    // Tested before the field's own text, which would otherwise be shown for a maximum the log
    // cannot prove.
    if (std::strcmp(shown.field->key, "maxed") == 0 && entry.flight.maxed() == Flight::Maxed::Unknown)
        return tr("unproven");
    return shown.text(entry.flight);
}

QVariant FlyOffTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // columnCount() is 0 without a round, so this test also keeps m_round from being used while
    // null. Row headings fall through to the base class, which numbers them.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount()) {
        if (section == Rank)
            return tr("rank");
        if (section == Log)
            return m_round->withRoster() ? tr("competitor · log") : tr("log");
        if (section == FirstField + int(m_columns.size()))
            return tr("for the jury");
        return m_columns[std::size_t(section - FirstField)].heading();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}
