// SPDX-License-Identifier: GPL-3.0-or-later

#include "TableModels.h"

#include "FlightCards.h"
#include "FlightFields.h"
#include "Flights.h"
#include "FlyOffRound.h"
#include "LogTab.h"
#include "Summary.h"
#include "TextFormat.h"
#include "TimeText.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>

// Supplies the viewer's tables: a common view setup, a helper that widens a splitter pane, and
// four models for a log's flights, its summary, the comparison of logs and a fly-off. The three
// flight tables choose their columns by key through flightColumns() and let FlightColumn make
// headings and texts. They read flights through pointers to data kept elsewhere, whereas the
// summary stores finished text. Setters replace rows and columns inside a model reset, so that a
// view never pairs old rows with new columns; FlightsTableModel::grow() mostly announces added
// rows instead, which keeps the view's place and selection.
QTableView *tableView(QAbstractItemModel *model, QWidget *parent)
{
    auto *table = new QTableView(parent);
    table->setModel(model);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    return table;
}

void widenToShow(QSplitter *splitter, int pane, const QTableView *table, int lastColumn, double share)
{
    if (!splitter->isVisible() || lastColumn >= table->model()->columnCount())
        return;
    // The right edge is counted from the start of the first column, whatever the table is scrolled
    // to.
    const int right
        = table->horizontalHeader()->sectionPosition(lastColumn) + table->horizontalHeader()->sectionSize(lastColumn);
    const int missing = right - table->viewport()->width();
    if (missing <= 0)
        return;
    QList<int> sizes = splitter->sizes();
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    // With panes of 300, 200 and 500, pane 0 short of 200 and a share of 0.4, the pane wants 500
    // but gets 400.
    const int wanted = std::min(sizes[pane] + missing, int(total * share));
    if (wanted <= sizes[pane])
        return;
    // The other panes give the room, in proportion.
    const int others = total - sizes[pane];
    // In that example the others give 100 of their 700: 100 * 200 / 700 is 28 and 100 * 500 / 700
    // is 71, leaving 172 and 429. The division rounds down, so the sum may be a pixel or so over;
    // the splitter evens that out.
    const int give = wanted - sizes[pane];
    for (int i = 0; i < sizes.size(); ++i)
        if (i != pane && others > 0)
            sizes[i] -= give * sizes[i] / others;
    sizes[pane] = wanted;
    splitter->setSizes(sizes);
}

QString FlightColumn::heading() const
{
    // A field can stand in one table in both forms, as start_hours does among a log's flights, so
    // the two take their headings from different labels.
    return QString::fromUtf8(clock ? field->label : field->viewLabel);
}

QString FlightColumn::text(const Flight &flight) const
{
    // clock is set by flightColumns() only where the field has a seconds function, so the call has
    // something to call. A column built by hand must keep to that.
    return clock ? clockTime(field->seconds(flight)) : QString::fromUtf8(field->text(flight));
}

std::vector<FlightColumn> flightColumns(std::initializer_list<std::pair<const char *, bool>> columns, unsigned settings)
{
    std::vector<FlightColumn> shown;
    // A clock time asked of a field without seconds falls back to the plain value, and
    // columnOfKey() then finds it as such.
    for (const auto &[key, clock] : columns)
        if (const FlightField *field = flightField(key); field && hasField(*field, settings))
            shown.push_back({field, clock && field->seconds});
    return shown;
}

FlightsTableModel::FlightsTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // Gives the empty table its headings before there is a log.
    setFlights(nullptr);
}

int columnOfKey(const std::vector<FlightColumn> &columns, const char *key)
{
    // Clock columns are passed over, so with all seventeen of the flights table's columns shown,
    // "start_hours" gives 13, the hours, and not 1, the clock time.
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (!columns[i].clock && std::strcmp(columns[i].field->key, key) == 0)
            return int(i);
    return -1;
}

int FlightsTableModel::columnOf(const char *key) const
{
    return columnOfKey(m_columns, key);
}

void FlightsTableModel::setFlights(const std::vector<Flight> *flights, unsigned settings)
{
    beginResetModel();
    m_flights = flights;
    // These pointers belong to the flights shown before, and must not be read beside the new ones.
    m_shownAfter.clear();
    // The count is stored, not asked of the vector each time: the vector may grow while a log is
    // read, and the view must hear of new rows through grow() before rowCount() tells of them.
    m_rows = flights ? int(flights->size()) : 0;
    m_settings = settings;
    // What a flier reads first: the flight, its start as a clock time, how
    // long it flew and how high, and with a maximum whether it was flown
    // and the height there; then whether it landed, and the hours.
    m_columns = flightColumns(
        {{"flight", false}, {"start_hours", true}, {"duration", false}, {"duration_max", false}, {"max_height", false},
            {"maxed", false}, {"height_at_max", false}, {"launch_height", false}, {"launch_height_hours", true},
            {"signature", false}, {"signature_ok", false}, {"signature_first_hours", true}, {"landed", false},
            {"start_hours", false}, {"end_hours", false}, {"max_altitude_hours", false}, {"ground", false}},
        settings);
    endResetModel();
}

void FlightsTableModel::grow(std::vector<const Flight *> shownAfter, bool provisional)
{
    // Stored even without flights, though only rows from shownAfter make use of it.
    m_provisional = provisional;
    if (!m_flights)
        return;
    const int rows = int(m_flights->size() + shownAfter.size());
    if (rows < m_rows) {
        // Fewer rows than before, as when a flight in the air came to nothing: the table starts
        // again from the finished flights, and those shown after them are then inserted as new
        // rows.
        setFlights(m_flights, m_settings);
        if (!shownAfter.empty()) {
            beginInsertRows({}, m_rows, rows - 1);
            m_shownAfter = std::move(shownAfter);
            m_rows = rows;
            endInsertRows();
        }
        return;
    }
    // The rows shown after the flights before may now hold other flights,
    // or the same as they ended.
    const int changedFrom = std::max(0, m_rows - int(m_shownAfter.size()) - 1);
    // Kept because m_rows moves on below, while the change to announce concerns only the rows that
    // were there already.
    const int before = m_rows;
    if (rows > m_rows) {
        beginInsertRows({}, m_rows, rows - 1);
        // Pointers and count change together between the begin and end calls, so that the new rows
        // can be read as soon as the view learns of them.
        m_shownAfter = std::move(shownAfter);
        m_rows = rows;
        endInsertRows();
    } else {
        m_shownAfter = std::move(shownAfter);
    }
    // With five rows, the last of them in the air, changedFrom is 5 - 1 - 1 = 3: rows 3 and 4 are
    // drawn again, the last finished flight included. An empty table has no old rows to announce.
    if (before > changedFrom)
        emit dataChanged(index(changedFrom, 0), index(before - 1, columnCount() - 1));
}

int FlightsTableModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has none; the other models here answer likewise.
    return parent.isValid() ? 0 : m_rows;
}

int FlightsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant FlightsTableModel::data(const QModelIndex &index, int role) const
{
    if (!m_flights || !index.isValid() || index.row() >= m_rows)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // The values of altlog -F's table, so that both read the same.
    const bool inAir = std::size_t(index.row()) >= m_flights->size();
    // With four finished flights, row 3 is the last of them and row 5 is m_shownAfter[1].
    const Flight &flight
        = inAir ? *m_shownAfter[std::size_t(index.row()) - m_flights->size()] : (*m_flights)[std::size_t(index.row())];
    if (std::size_t(index.column()) >= m_columns.size())
        return {};
    const FlightColumn &column = m_columns[std::size_t(index.column())];
    // A flight not over yet: what it has flown so far.
    if (inAir && std::strcmp(column.field->key, "landed") == 0) {
        // Without a provisional reading the flight's own landed value is not consulted.
        if (!m_provisional)
            return tr("in the air");
        // The quiet line's reading, until a record decides it.
        return flight.landed ? tr("yes, provisional") : tr("in the air, provisional");
    }
    return column.text(flight);
}

QVariant FlightsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return m_columns[std::size_t(section)].heading();
    return QAbstractTableModel::headerData(section, orientation, role);
}

SummaryTableModel::SummaryTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void SummaryTableModel::setSummary(const LogSummary &summary, std::uint64_t spikes)
{
    beginResetModel();
    m_rows.clear();
    // Heights come in tenths of a metre: 1234 reads "123.4 m".
    const auto metres = [](int tenths) { return tr("%1 m").arg(QString::number(tenths / 10.0, 'f', 1)); };
    const auto count = [](std::uint64_t n) { return QString::number(quint64(n)); };
    // What altlog --summary counts, in a flier's words and clock times.
    m_rows.emplace_back(tr("records"), count(summary.records));
    m_rows.emplace_back(tr("left out (out of range)"), count(summary.dropped));
    m_rows.emplace_back(tr("bytes skipped"), count(summary.skippedBytes));
    m_rows.emplace_back(tr("cut short at the end"), summary.cut ? tr("yes") : tr("no"));
    m_rows.emplace_back(tr("clock steps back"), count(summary.stepsBack));
    // Without records there is no first, last, lowest or highest one, so those rows show a dash,
    // not the zeros or limits the fields may hold. The counts still mean something and are shown.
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
    // The rows are finished text by now, so summary need not outlive the call.
    endResetModel();
}

int SummaryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SummaryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant SummaryTableModel::data(const QModelIndex &index, int role) const
{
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
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section == 0 ? tr("what") : tr("value");
    return QAbstractTableModel::headerData(section, orientation, role);
}

CompareTableModel::CompareTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    // Sets up the headings that need no settings, before any log is open.
    setRows({}, 0);
}

void CompareTableModel::setRows(std::vector<Row> rows, unsigned settings)
{
    beginResetModel();
    // A row holds a tab and an index that data() follows without a check of its own, so the rows
    // must be set anew before a tab goes or its flights become fewer.
    m_rows = std::move(rows);
    m_settings = settings;
    // One set of columns serves all the logs, so a log may lack a field that has a column here;
    // data() deals with that cell by cell.
    m_columns
        = flightColumns({{"flight", false}, {"start_hours", true}, {"duration", false}, {"duration_max", false},
                            {"max_height", false}, {"maxed", false}, {"height_at_max", false}, {"launch_height", false},
                            {"launch_height_hours", true}, {"signature", false}, {"signature_ok", false}},
            settings);
    endResetModel();
}

int CompareTableModel::columnOf(const char *key) const
{
    const int column = columnOfKey(m_columns, key);
    // A key at place 2, as "duration", is column 4. The -1 is passed on as it is: adding
    // FirstField to it would give 1, the Log column.
    return column < 0 ? -1 : FirstField + column;
}

int CompareTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CompareTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FirstField + int(m_columns.size());
}

QVariant CompareTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || std::size_t(index.row()) >= m_rows.size())
        return {};
    const Row &shown = m_rows[std::size_t(index.row())];
    const int column = index.column();
    // The check box has no text, only a state, and 1 or 0 to sort by.
    if (column == Checked) {
        if (role == Qt::CheckStateRole)
            return shown.checked ? Qt::Checked : Qt::Unchecked;
        if (role == sortRole)
            return shown.checked ? 1 : 0;
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return column == Log ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != sortRole)
        return {};
    // Texts would sort "10" before "9", so the fields answer sortRole with a number. The log's
    // name is the same for both roles.
    const bool sorting = role == sortRole;
    if (column == Log)
        return shown.tab->name();
    if (column < FirstField || std::size_t(column - FirstField) >= m_columns.size())
        return {};
    const FlightColumn &shownColumn = m_columns[std::size_t(column - FirstField)];
    const Flight &flight = shown.tab->model().flights()[shown.flight];
    // A log without a maximum, or a launch window, has none of its fields:
    // empty, and sorted below every value.
    if (!hasField(*shownColumn.field, shown.tab->fieldSettings()))
        return sorting ? QVariant(qlonglong(std::numeric_limits<qlonglong>::min())) : QVariant(QString());
    // The values of altlog -F's table, so that both read the same; sorted
    // by the numbers.
    return sorting ? QVariant(qlonglong(shownColumn.field->order(flight))) : QVariant(shownColumn.text(flight));
}

bool CompareTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != Checked || role != Qt::CheckStateRole
        || std::size_t(index.row()) >= m_rows.size())
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    Row &changed = m_rows[std::size_t(index.row())];
    // Setting the state a row already has succeeds without a signal, so a listener that sets it
    // back starts no loop.
    if (changed.checked == checked)
        return true;
    changed.checked = checked;
    // sortRole is named too, so that a view sorted by the check boxes knows to reorder.
    emit dataChanged(index, index, {Qt::CheckStateRole, sortRole});
    // Comes after the row has changed, so a listener that calls row() reads the new state. The row
    // is this model's own, not its place in a sorted view.
    emit checkToggled(index.row(), checked);
    return true;
}

Qt::ItemFlags CompareTableModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Without this flag the view would draw the box but not let it be clicked.
    return index.column() == Checked ? flags | Qt::ItemIsUserCheckable : flags;
}

QVariant CompareTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount()) {
        // The column of check boxes has no heading.
        if (section < FirstField)
            return section == Log ? tr("log") : QString();
        return m_columns[std::size_t(section - FirstField)].heading();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

FlyOffTableModel::FlyOffTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void FlyOffTableModel::setRound(const FlyOffRound *round)
{
    beginResetModel();
    // A round that refuses is treated as none, so the other methods need test only m_round. The
    // refusal is asked for here alone: a round that changes must be set again.
    m_round = round && round->refusal().isEmpty() ? round : nullptr;
    m_columns = m_round
        ? flightColumns(
            {{"flight", false}, {"start_hours", true}, {"duration", false}, {"maxed", false}, {"height_at_max", false},
                {"height_at_max_rounded", false}, {"signature", false}, {"signature_ok", false}},
            m_round->settings())
        : std::vector<FlightColumn>();
    endResetModel();
}

int FlyOffTableModel::columnOf(const char *key) const
{
    const int column = columnOfKey(m_columns, key);
    return column < 0 ? -1 : FirstField + column;
}

int FlyOffTableModel::rowCount(const QModelIndex &parent) const
{
    // The condition covers both a valid parent and a missing round.
    return parent.isValid() || !m_round ? 0 : int(m_round->entries().size());
}

int FlyOffTableModel::columnCount(const QModelIndex &parent) const
{
    // Rank, Log, the fields, and the note.
    return parent.isValid() || !m_round ? 0 : FirstField + int(m_columns.size()) + 1;
}

QVariant FlyOffTableModel::data(const QModelIndex &index, int role) const
{
    // The bound on the column also keeps the lookup in m_columns below within range.
    if (!m_round || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const auto row = std::size_t(index.row());
    const int column = index.column();
    // With all eight fields shown, 0 is the rank, 1 the log, 2 to 9 the fields and 10 the note.
    const int note = FirstField + int(m_columns.size());
    if (role == Qt::TextAlignmentRole)
        return column == Log || column == note ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                               : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const FlyOffEntry &entry = m_round->entries()[row];
    // Rank 0 stands for an entry without a place.
    if (column == Rank)
        return entry.rank ? QString::number(quint64(entry.rank)) : QStringLiteral("-");
    if (column == Log)
        return m_round->withRoster()
            ? flyOffCompetitor(*m_round, row) + QStringLiteral(" · ") + flyOffLogName(m_round->logOf(row))
            : flyOffLogName(m_round->logOf(row));
    if (column == note)
        return QString::fromUtf8(flyOffNote(entry));
    // Rank, log and note have returned by now, so column - FirstField is a place in m_columns.
    const FlightColumn &shown = m_columns[std::size_t(column - FirstField)];
    // Only this cell's wording changes; elsewhere the field's own text is shown.
    if (std::strcmp(shown.field->key, "maxed") == 0 && entry.flight.maxed() == Flight::Maxed::Unknown)
        return tr("unproven");
    return shown.text(entry.flight);
}

QVariant FlyOffTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
