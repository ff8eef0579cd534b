// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookTab.h"

#include "DateBox.h"
#include "LogbookChart.h"
#include "LogbookColumns.h"
#include "LogbookCsv.h"
#include "LogbookDateDelegate.h"
#include "LogbookTableModel.h"
#include "TableView.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

// Puts the table of flights, its filters and a chart into one tab and keeps them in step. The
// filter and the dates go through queryChanged() into the model's query, which the table follows
// at once and the chart, drawn from the same query, once changes pause. Writes by others are
// noticed by comparing the logbook's dataVersion() with the one noted at the last refresh. Without
// a logbook the tab is still built, but says so on the counts' line and its actions do nothing.
LogbookTab::LogbookTab(Logbook *logbook, QWidget *parent)
    : QWidget(parent)
    , m_logbook(logbook)
    , m_model(new LogbookTableModel(this))
    , m_table(tableView(m_model, this))
    , m_chart(new LogbookChart(this))
    , m_filter(new QLineEdit(this))
    , m_from(new DateBox(
          tr("The first date shown, picked or typed as 2026-06-14; \"any\" for no limit."), tr("any"), this))
    , m_to(
          new DateBox(tr("The last date shown, picked or typed as 2026-06-14; \"any\" for no limit."), tr("any"), this))
    , m_number(new QComboBox(this))
    , m_counts(new QLabel(this))
    , m_chartLater(new QTimer(this))
    , m_follow(new QTimer(this))
{
    // A double click on the flier's own columns edits them; on the
    // flight's, it opens the log.
    m_table->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_filter->setPlaceholderText(tr("Find a model, trim, note, site or log"));
    m_filter->setClearButtonEnabled(true);
    // Filled before currentIndexChanged is connected: the first item added becomes the current
    // one, which would draw the chart before the model has its logbook. The key travels as the
    // item's data, so drawChart() never depends on the translated name.
    for (const char *key : LogbookChart::numberKeys())
        m_number->addItem(LogbookChart::numberName(key), QByteArray(key));
    // start() on a running timer begins its wait anew, so five keystrokes 100 ms apart draw the
    // chart once, 300 ms after the last.
    m_chartLater->setSingleShot(true);
    m_chartLater->setInterval(300);
    m_follow->setInterval(3000);
    connect(m_follow, &QTimer::timeout, this, &LogbookTab::followOthers);
    // A date is picked or typed as a date, never free text.
    m_table->setItemDelegateForColumn(m_model->columnOf("date"), new LogbookDateDelegate(m_table));

    auto *remove = new QPushButton(tr("Remove Log from Logbook..."), this);
    remove->setToolTip(tr("The log and its flights leave the logbook; the log's file is not touched."));
    auto *show = new QPushButton(tr("Show Flight"), this);
    show->setToolTip(tr("Opens the chosen flight's log with the settings it was entered with."));
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(tr("Find:"), this));
    head->addWidget(m_filter, 2);
    head->addWidget(new QLabel(tr("From:"), this));
    head->addWidget(m_from);
    head->addWidget(new QLabel(tr("To:"), this));
    head->addWidget(m_to);
    head->addWidget(new QLabel(tr("Chart:"), this));
    head->addWidget(m_number);
    head->addWidget(show);
    head->addWidget(remove);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_table);
    split->addWidget(m_chart);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    // Room for the axes' dates and numbers, whatever the window's height.
    m_chart->setMinimumHeight(240);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_counts);
    layout->addWidget(split, 1);

    connect(remove, &QPushButton::clicked, this, &LogbookTab::removeChosenLog);
    connect(show, &QPushButton::clicked, this, [this] {
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            openRow(rows.first().row());
    });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!(m_model->flags(index) & Qt::ItemIsEditable))
            openRow(index.row());
    });
    // A cell's other words removed, an edit refused stored or dropped.
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_table->indexAt(at);
        // The menu runs an event loop of its own, in which the rows may be read again. Each action
        // therefore holds its own copy of a choice, and none holds a row.
        const std::vector<LogbookTableModel::Choice> choices = m_model->choicesAt(index);
        if (choices.empty())
            return;
        QMenu menu(this);
        for (const LogbookTableModel::Choice &choice : choices) {
            QAction *action = menu.addAction(choice.text);
            connect(action, &QAction::triggered, this, [this, choice] { m_model->choose(choice); });
        }
        menu.exec(m_table->viewport()->mapToGlobal(at));
    });
    connect(m_model, &LogbookTableModel::failed, this, &LogbookTab::failed);
    connect(m_model, &LogbookTableModel::readAgain, this, &LogbookTab::refresh);
    connect(m_model, &LogbookTableModel::waitingChanged, this, &LogbookTab::showCounts);
    // A refresh put off while a cell was edited is done once it closes,
    // after its text is stored.
    for (QAbstractItemDelegate *delegate :
        {m_table->itemDelegate(), m_table->itemDelegateForColumn(m_model->columnOf("date"))})
        connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] {
            // The zero timer lets the view finish closing the editor first; while it was still
            // visible, refresh() would only put itself off again.
            if (m_stale)
                QTimer::singleShot(0, this, &LogbookTab::refresh);
        });
    // A model named in place moves its flights to its own series.
    connect(m_model, &LogbookTableModel::dataChanged, m_chartLater, QOverload<>::of(&QTimer::start));
    m_table->horizontalHeader()->setStretchLastSection(true);
    connect(m_filter, &QLineEdit::textChanged, this, &LogbookTab::queryChanged);
    connect(m_from, &QDateEdit::dateChanged, this, &LogbookTab::queryChanged);
    connect(m_to, &QDateEdit::dateChanged, this, &LogbookTab::queryChanged);
    connect(m_number, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &LogbookTab::drawChart);
    connect(m_chartLater, &QTimer::timeout, this, &LogbookTab::drawChart);
    connect(m_chart, &LogbookChart::flightChosen, this, &LogbookTab::chooseFlight);
    // Sorted by SQL: the header's click reaches the model's sort().
    m_table->horizontalHeader()->setSortIndicator(m_model->columnOf("date"), Qt::DescendingOrder);
    // Enabling sorting sorts at once by the header's indicator, so the indicator is set first. As
    // the model has no logbook yet, this only puts the order into its query, and setLogbook()
    // below then reads the rows once, already newest first.
    m_table->setSortingEnabled(true);
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, &LogbookTab::showCounts);

    remove->setEnabled(logbook != nullptr);
    show->setEnabled(logbook != nullptr);
    m_model->setLogbook(logbook);
    // Noted here so that the first followOthers() compares with a real version; against the
    // initial -1 it would take the rows just read for out of date.
    if (logbook)
        m_dataVersion = logbook->dataVersion();
    m_table->resizeColumnsToContents();
    showCounts();
    drawChart();
}

void LogbookTab::refresh()
{
    // A cell's editor is the one widget the table's viewport holds.
    const QList<QWidget *> editors
        = m_table->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Resetting the model under an open editor would lose its text, so the refresh is only marked
    // as due. Hidden children are passed over because a closed editor may still be waiting for its
    // deletion.
    if (std::any_of(editors.begin(), editors.end(), [](const QWidget *editor) { return editor->isVisible(); })) {
        m_stale = true;
        return;
    }
    m_stale = false;
    // Noted before the rows are read: a write that lands in between then looks like a change at
    // the next check and costs one more read, where noting it afterwards would miss it.
    if (m_logbook)
        m_dataVersion = m_logbook->dataVersion();
    m_model->refresh();
    showCounts();
    m_chartLater->start();
}

void LogbookTab::followOthers()
{
    // The timer goes on ticking once the tab has been shown, so a hidden tab is turned away here,
    // before the database is asked.
    if (!m_logbook || !isVisible())
        return;
    const qint64 version = m_logbook->dataVersion();
    // If an open editor puts the refresh off, m_dataVersion stays old, and the next ticks find the
    // difference again.
    if (version != m_dataVersion)
        refresh();
}

void LogbookTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_follow->start();
    followOthers();
}

void LogbookTab::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Coming back to the window looks at once, rather than up to three seconds later at the next
    // tick.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        followOthers();
}

void LogbookTab::queryChanged()
{
    // Starts from the model's own query, so that the sort key and order set by the header are
    // kept.
    LogbookQuery query = m_model->query();
    query.text = m_filter->text();
    // DateBox::any() is a marker, not a limit: it goes on as a null QDate, so the marker's own
    // date never reaches the query.
    query.from = m_from->date() == DateBox::any() ? QDate() : m_from->date();
    query.to = m_to->date() == DateBox::any() ? QDate() : m_to->date();
    m_model->setQuery(query);
    showCounts();
    m_chartLater->start();
}

void LogbookTab::showCounts()
{
    const int flights = m_model->rowCount();
    QString counts = !m_logbook ? tr("This window keeps no logbook.")
        : flights == 1          ? tr("1 flight shown, from %1").arg(m_logbook->path())
                                : tr("%1 flights shown, from %2").arg(flights).arg(m_logbook->path());
    const int full = m_model->fullEdits();
    if (full > 0)
        counts += full == 1 ? tr("; 1 edit waits for room on the logbook's disk, which is full")
                            : tr("; %1 edits wait for room on the logbook's disk, which is full").arg(full);
    // waitingEdits() includes those waiting for room. With 3 waiting, 1 of them for room, the line
    // says 1 for the disk and 2 for the lock or the server.
    if (const int waiting = m_model->waitingEdits() - full) {
        if (m_logbook && m_logbook->serverLost())
            counts += waiting == 1
                ? tr("; 1 edit waits for the logbook's server, which cannot be reached")
                : tr("; %1 edits wait for the logbook's server, which cannot be reached").arg(waiting);
        else
            counts += waiting == 1 ? tr("; 1 edit waits for the logbook, which another program holds")
                                   : tr("; %1 edits wait for the logbook, which another program holds").arg(waiting);
    }
    if (const int refused = m_model->refusedEdits())
        counts += refused == 1
            ? tr("; 1 edit not stored, in red: another window or program changed it")
            : tr("; %1 edits not stored, in red: another window or program changed them").arg(refused);
    m_counts->setText(counts);
}

QString LogbookTab::countsText() const
{
    return m_counts->text();
}

void LogbookTab::drawChart()
{
    // Drawing now also answers a delayed draw still pending, which would otherwise repeat it.
    m_chartLater->stop();
    if (!m_logbook)
        return;
    QString reason;
    const QByteArray key = m_number->currentData().toByteArray();
    // A server out of reach is said on the counts' line, and drawn again
    // once it is back.
    if (!m_chart->show(m_logbook->database(), m_model->query(), key.constData(), reason) && !m_logbook->serverLost())
        emit failed(tr("Logbook: %1").arg(reason));
}

void LogbookTab::chooseFlight(qint64 flight)
{
    // The chart follows the table with a delay, so a point clicked on it may belong to a flight
    // the filter has just taken away; there is then no row to choose.
    const int row = m_model->rowOfFlight(flight);
    if (row < 0)
        return;
    m_table->selectRow(row);
    m_table->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtCenter);
}

void LogbookTab::removeChosenLog()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (!m_logbook || rows.isEmpty())
        return;
    const int row = rows.first().row();
    // The log's id is taken before the question is asked: while the question is open the timer can
    // refresh the rows, and the same row number may then stand for another log.
    const qint64 log = m_model->logOf(row);
    if (QMessageBox::question(this, tr("altlog-view"),
            tr("Remove %1 and its flights from the logbook, with the notes written for them?\n"
               "The log's file is not touched.")
                .arg(m_model->logNameOf(row)),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    QString reason;
    if (!m_logbook->removeLog(log, reason)) {
        emit failed(tr("Logbook: %1").arg(reason));
        return;
    }
    refresh();
}

void LogbookTab::openRow(int r)
{
    const qint64 flight = m_model->flightOf(r);
    if (!m_logbook || flight < 0)
        return;
    LogbookSighting seen;
    QString reason;
    if (!m_logbook->sighting(flight, seen, reason)) {
        emit failed(tr("Logbook: %1").arg(reason));
        return;
    }
    // The first path that is a file now is opened, and those gone are passed over; the flier is
    // asked only when none is left.
    for (const QString &path : std::as_const(seen.paths))
        if (QFileInfo(path).isFile()) {
            emit openFlight(path, seen);
            return;
        }
    const QString where = seen.paths.isEmpty()
        ? tr("%1 was entered without a file (from standard input, a pipe or a port whose capture failed).")
              .arg(seen.name)
        : tr("%1 is no longer where it was seen:\n%2").arg(seen.name, seen.paths.join(QLatin1Char('\n')));
    if (QMessageBox::question(this, tr("altlog-view"), tr("%1\n\nLocate it?").arg(where),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Yes)
        != QMessageBox::Yes)
        return;
    // The search starts in the folder of the first path. What is located goes to openFlight()
    // alone; nothing is written to the logbook here.
    const QString located = QFileDialog::getOpenFileName(this, tr("Locate %1").arg(seen.name),
        seen.paths.isEmpty() ? QString() : QFileInfo(seen.paths.first()).absolutePath(),
        tr("Altitude logs (*.log *.LOG *.bin);;All files (*)"));
    if (!located.isEmpty())
        emit openFlight(located, seen);
}

bool LogbookTab::csv(QByteArray &bytes, QString &reason) const
{
    if (!m_logbook) {
        reason = tr("this window keeps no logbook");
        return false;
    }
    // Read anew from the database with the model's query: the export follows the filter, the dates
    // and the sorting, but leaves out edits still held in their cells.
    return logbookCsv(m_logbook->database(), m_model->query(), bytes, reason);
}
