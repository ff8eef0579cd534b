// SPDX-License-Identifier: GPL-3.0-or-later

#include "MainWindow.h"

#include "CompareChart.h"
#include "CompareTab.h"
#include "Exporter.h"
#include "FlightChart.h"
#include "FlyOffPanel.h"
#include "LiveLink.h"
#include "LoadQueue.h"
#include "LogTab.h"
#include "Logbook.h"
#include "LogbookCopy.h"
#include "LogbookKeeper.h"
#include "LogbookLocation.h"
#include "LogbookSettingsDialog.h"
#include "LogbookTab.h"
#include "LogbookTableModel.h"
#include "PortController.h"
#include "RecentFiles.h"
#include "TimeText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Unset: the application's data folder's logbook, unless turned off.
std::optional<QString> &logbookFile()
{
    // A local static, so it exists from the first call on, whatever the order in which files are
    // initialized.
    static std::optional<QString> file;
    return file;
}

// Read when a window is made; the menu only writes it, so a change counts from the next start.
const QString logbookKey = QStringLiteral("logbook/enabled");
// Where View > Logbook Settings keeps it; empty for the data folder's file.
const QString logbookWhereKey = QStringLiteral("logbook/location");

// The first answer wins: a file given through setLogbookFile(), then the off switch, then the
// chosen location, then the default. An empty path given through setLogbookFile() is still a set
// value, so it means no logbook even when the settings have one turned on.
QString chosenLogbook()
{
    if (logbookFile())
        return *logbookFile();
    if (!QSettings().value(logbookKey, true).toBool())
        return {};
    const QString where = QSettings().value(logbookWhereKey).toString();
    return where.isEmpty() ? Logbook::defaultPath() : where;
}

} // namespace

// Counts only for windows made afterwards, because the constructor hands the path to its
// LogbookKeeper once.
void MainWindow::setLogbookFile(const QString &path)
{
    logbookFile() = path;
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_tabs(new QTabWidget(this))
    , m_hover(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_loads(new LoadQueue(this))
    , m_ports(new PortController(this))
    , m_exporter(new Exporter(m_tabs, this))
    , m_logbook(new LogbookKeeper(chosenLogbook(), this))
{
    setWindowTitle(tr("altlog-view"));
    setAcceptDrops(true);
    m_tabs->setTabsClosable(true);
    // The fly-off round remembered from the last run. loaded() applies its rules to new logs even
    // if the Compare tab is never opened.
    m_round = FlyOffSetup::load();
    m_tabs->setDocumentMode(true);
    setCentralWidget(m_tabs);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &MainWindow::closeTab);
    connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::currentChanged);

    statusBar()->addPermanentWidget(m_hover);
    statusBar()->addPermanentWidget(m_progress);
    statusBar()->addPermanentWidget(m_cancel);
    m_progress->setMaximumWidth(200);
    m_progress->hide();
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, m_loads, &LoadQueue::cancel);

    // A load runs through these signals: started shows the progress bar, progressed moves it,
    // loaded brings one log to a tab, and idle hides the bar once the queue is empty.
    connect(m_loads, &LoadQueue::started, this, &MainWindow::loadStarted);
    connect(m_loads, &LoadQueue::progressed, m_progress, &QProgressBar::setValue);
    connect(m_loads, &LoadQueue::loaded, this, &MainWindow::loaded);
    connect(m_loads, &LoadQueue::idle, this, &MainWindow::loadsEnded);
    // A path that turns out to be a port, not a file, goes to the port controller with the baud
    // rate it has at that moment.
    connect(
        m_loads, &LoadQueue::portFound, this, [this](const QString &path) { m_ports->open(path, m_ports->baud()); });
    connect(m_ports, &PortController::opened, this, &MainWindow::addLogTab);
    // Joined captures come back as a file and are loaded like any other.
    connect(m_ports, &PortController::joined, this, [this](const QString &path) { openLogs({path}); });
    connect(m_ports, &PortController::shown, m_tabs, &QTabWidget::setCurrentWidget);
    connect(m_ports, &PortController::liveNews, this, &MainWindow::liveNews);
    connect(m_ports, &PortController::told, this, &MainWindow::tell);
    // Every part says what happened in the status bar, and a failure in a
    // message box as well.
    connect(m_loads, &LoadQueue::status, this, &MainWindow::showStatus);
    connect(m_loads, &LoadQueue::failed, this, &MainWindow::fail);
    connect(m_ports, &PortController::status, this, &MainWindow::showStatus);
    connect(m_ports, &PortController::failed, this, &MainWindow::fail);
    connect(m_exporter, &Exporter::status, this, &MainWindow::showStatus);
    connect(m_exporter, &Exporter::failed, this, &MainWindow::fail);
    connect(m_logbook, &LogbookKeeper::status, this, &MainWindow::showStatus);
    // Connected after the keeper was constructed, yet nothing it reports from there is lost: its
    // constructor posts such messages to the event loop.
    connect(m_logbook, &LogbookKeeper::failed, this, &MainWindow::fail);

    createMenus();
    // 1200 by 700, or the screen's room where it is smaller.
    QSize size(1200, 700);
    // Each side is limited by itself: a room of 1024 by 768 gives 1024 by 700.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
}

MainWindow::~MainWindow() = default;

void MainWindow::createMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *open = file->addAction(tr("&Open..."), this, &MainWindow::chooseLogs);
    open->setShortcut(QKeySequence::Open);
    m_recent = new RecentFiles(file->addMenu(tr("Open &Recent")), this);
    connect(m_recent, &RecentFiles::chosen, this, [this](const QString &path) { openLogs({path}); });
    file->addSeparator();
    QList<QAction *> shortcuts = {open};
    // Each export is sorted by the kind of tab it works on, and currentChanged() enables the lists
    // by the tab in front. The kind is copied because the lambda outlives the loop.
    for (const Exporter::Action &entry : Exporter::actions()) {
        const Exporter::Kind kind = entry.kind;
        // The text comes from the exporter's table, so it is looked up in the Exporter context,
        // not in this class's.
        QAction *action = file->addAction(QCoreApplication::translate("Exporter", entry.text), m_exporter,
            [this, kind] { m_exporter->choose(kind); });
        action->setShortcut(entry.shortcut);
        shortcuts << action;
        if (entry.tabs == Exporter::LogTab)
            m_logActions << action;
        else if (entry.tabs == Exporter::CompareTab)
            m_compareActions << action;
        else if (entry.tabs == Exporter::LogbookTab)
            m_logbookActions << action;
        else
            m_chartActions << action;
    }
    // The tab is looked up when the action is chosen, not when the menu is built, so it is the one
    // then in front.
    m_saveReceived
        = file->addAction(tr("&Save received log..."), this, [this] { m_ports->chooseSaveReceived(currentTab()); });
    file->addAction(tr("&Join captures..."), m_ports, &PortController::chooseJoin);
    file->addAction(tr("&Back up Logbook..."), this, &MainWindow::backUpLogbook);
    file->addAction(tr("C&opy Logbook To..."), this, &MainWindow::copyLogbookTo);
    file->addSeparator();
    QAction *close = file->addAction(tr("&Close Tab"), this, [this] { closeTab(m_tabs->currentIndex()); });
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    QAction *quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *view = menuBar()->addMenu(tr("&View"));
    // The chart in front may be a log's or the Compare tab's; with neither there, the action does
    // nothing.
    QAction *fit = view->addAction(tr("&Fit"), this, [this] {
        if (ZoomChart *chart = currentChart())
            chart->fit();
    });
    fit->setShortcut(QKeySequence(Qt::Key_Home));
    QAction *clear = view->addAction(tr("&Clear Marks"), this, [this] {
        if (LogTab *current = currentTab())
            current->chart()->clearMarks();
    });
    clear->setShortcut(QKeySequence(Qt::Key_Escape));
    QAction *everything = view->addAction(tr("Show &Everything"), this, [this] {
        if (LogTab *current = currentTab())
            current->chart()->showEverything();
    });
    everything->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    QAction *follow = view->addAction(tr("F&ollow"), this, [this] {
        // fit() comes after follow(), so the view is fitted with following already turned on.
        if (ZoomChart *chart = currentChart()) {
            chart->follow();
            chart->fit();
        }
    });
    follow->setShortcut(QKeySequence(Qt::Key_F));
    view->addSeparator();
    QAction *compare = view->addAction(tr("&Compare Flights"), this, &MainWindow::showCompare);
    compare->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    QAction *logbookList = view->addAction(tr("&Logbook"), this, &MainWindow::showLogbook);
    logbookList->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    QAction *keep = view->addAction(tr("&Keep a Logbook"));
    keep->setCheckable(true);
    // Set before toggled is connected, so showing the stored choice does not write it back or put
    // a message in the status bar.
    keep->setChecked(QSettings().value(logbookKey, true).toBool());
    connect(keep, &QAction::toggled, this, [this](bool on) {
        QSettings().setValue(logbookKey, on);
        showStatus(on ? tr("The logbook is kept from the next start of altlog-view.")
                      : tr("No logbook is kept from the next start of altlog-view; the one there is stays."),
            10000);
    });

    view->addAction(tr("Logbook &Settings..."), this, &MainWindow::chooseLogbook);

    QMenu *port = menuBar()->addMenu(tr("&Port"));
    QAction *connectPort = port->addAction(tr("&Connect..."), m_ports, &PortController::choose);
    connectPort->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_reconnect = port->addAction(tr("&Reconnect"), this, [this] { m_ports->reconnect(currentTab()); });
    m_disconnect = port->addAction(tr("&Disconnect"), this, [this] {
        m_ports->disconnect(currentTab());
        updatePortActions();
    });
    // Shortcuts work wherever the focus is in the window.
    shortcuts << close << quit << fit << clear << everything << follow << compare << logbookList << connectPort;
    // The list holds the exports as well as the actions named above, so a new action with a
    // shortcut belongs in it too.
    for (QAction *action : std::as_const(shortcuts))
        action->setShortcutContext(Qt::WindowShortcut);

    // Both act on a log's own chart, so they are disabled on the Compare tab along with the log
    // exports.
    m_logActions << clear << everything;
    // Each live tab's news moves them, too.
    connect(port, &QMenu::aboutToShow, this, &MainWindow::updatePortActions);
    connect(file, &QMenu::aboutToShow, this, &MainWindow::updatePortActions);
    // Sets the actions and the title for a window without tabs. It must come after the Port menu
    // is built, because updatePortActions() uses the save, reconnect and disconnect actions
    // without testing them.
    currentChanged();

    QMenu *help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&About altlog-view"), this, [this] {
        QMessageBox::about(this, tr("About altlog-view"),
            tr("<p><b>altlog-view %1</b></p>"
               "<p>Shows the flights of binary altitude logs, read by the same core as altlog.</p>"
               "<p>Free software under the GNU General Public License, version 3 or (at your option) any "
               "later version. There is NO WARRANTY, to the extent permitted by law.</p>"
               "<p>Built with Qt %2, running on Qt %3.</p>")
                .arg(QStringLiteral(ALTLOG_VERSION), QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion())));
    });
    help->addAction(tr("About &Qt"), this, [] { QApplication::aboutQt(); });
}

void MainWindow::chooseLogs()
{
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, tr("Open logs"), QString(), tr("Altitude logs (*.log *.LOG *.bin);;All files (*)"));
    openLogs(paths);
}

void MainWindow::openLogs(const QStringList &paths)
{
    // Returns before anything is read; each log arrives later in loaded().
    m_loads->add(paths);
}

bool MainWindow::isLoading() const
{
    return m_loads->isBusy();
}

int MainWindow::tabCount() const
{
    return m_tabs->count();
}

// Null for the Compare and Logbook tabs and for an index out of range, so loops over all tabs must
// test what they get.
LogTab *MainWindow::tab(int index) const
{
    return qobject_cast<LogTab *>(m_tabs->widget(index));
}

LogTab *MainWindow::currentTab() const
{
    return qobject_cast<LogTab *>(m_tabs->currentWidget());
}

// Null when the Logbook tab is in front or no tab is open; callers test for it.
ZoomChart *MainWindow::currentChart() const
{
    if (LogTab *current = currentTab())
        return current->chart();
    if (m_compare && m_tabs->currentWidget() == m_compare)
        return m_compare->chart();
    return nullptr;
}

CompareTab *MainWindow::compareTab() const
{
    return m_compare;
}

CompareTab *MainWindow::showCompare()
{
    // Made on the first call; later calls only bring it to the front.
    if (!m_compare) {
        m_compare = new CompareTab;
        connect(m_compare->chart(), &CompareChart::hovered, m_hover, &QLabel::setText);
        // A refusal said in the status bar goes once the round ranks.
        connect(m_compare->flyOff(), &FlyOffPanel::rankedAfter, this, [this](const QStringList &refusals) {
            // The message is cleared only if it contains one of the refusals now settled. Any
            // other message that has taken its place stays.
            const QString shown = statusBar()->currentMessage();
            if (std::any_of(refusals.begin(), refusals.end(), [&shown](const QString &r) { return shown.contains(r); }))
                statusBar()->clearMessage();
        });
        // Handed over before setupChosen is connected, so restoring the remembered round cannot
        // count as a new choice and be saved again.
        m_compare->flyOff()->setSetup(m_round);
        connect(m_compare->flyOff(), &FlyOffPanel::setupChosen, this, [this](const FlyOffSetup &setup) {
            // Kept in the window first, so the choice holds for this run even if saving fails.
            m_round = setup;
            if (!m_round.save())
                tell(tr("The round could not be remembered for the next run: the settings file cannot be written. "
                        "It holds until altlog-view is closed."));
            // A round without rules of its own leaves every tab with the settings it has.
            if (!m_round.rules)
                return;
            // Set once for the round, not tab by tab.
            for (int i = 0; i < m_tabs->count(); ++i)
                if (LogTab *log = tab(i))
                    log->setRules(*m_round.rules);
        });
        m_tabs->addTab(m_compare, tr("Compare"));
        // logsChanged() returns early while there is no Compare tab, so the logs already open are
        // handed over now.
        logsChanged();
    }
    m_tabs->setCurrentWidget(m_compare);
    return m_compare;
}

LogbookTab *MainWindow::showLogbook()
{
    if (!m_logbookTab) {
        // The pointer is null when no logbook is open, and the tab then has none to show. The
        // keeper's changed() makes it read its rows again after each entry.
        m_logbookTab = new LogbookTab(m_logbook->logbook());
        connect(m_logbook, &LogbookKeeper::changed, m_logbookTab, &LogbookTab::refresh);
        connect(m_logbookTab, &LogbookTab::failed, this, &MainWindow::fail);
        connect(m_logbookTab, &LogbookTab::openFlight, this, &MainWindow::openFromLogbook);
        m_tabs->addTab(m_logbookTab, tr("Logbook"));
    }
    m_tabs->setCurrentWidget(m_logbookTab);
    return m_logbookTab;
}

void MainWindow::openFromLogbook(const QString &path, const LogbookSighting &sighting)
{
    // Stored before the load is queued, because loaded() finds the sighting by this path. A second
    // request for the same path replaces the first.
    m_fromLogbook.insert(path, sighting);
    openLogs({path});
}

// Rebuilds both lists from the tabs each time. It has to run whenever a log tab is added, removed
// or given new flights, because the Compare tab works on pointers to the tabs' models.
void MainWindow::logsChanged()
{
    if (!m_compare)
        return;
    std::vector<ComparedLog> logs;
    std::vector<FlyOffLog> entered;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const LogTab *log = tab(i);
        if (!log)
            continue;
        // The model is passed by address and stays the tab's own. closeTab() therefore takes the
        // tab out and calls this again before deleting it.
        logs.push_back({log->name(), log->path(), &log->model(), log->fieldSettings()});
        // The fly-off ranks a port's log as its capture holds it.
        FlyOffLog shown {log->path(), log->isStream(), false, &log->model(), log->digest()};
        // An open port with a whole capture is live, goes under the capture's path and is no
        // stream. If writing the capture failed, it goes under the port's path and counts as a
        // stream.
        if (const LiveLink *link = log->link()) {
            shown.live = link->isOpen();
            shown.path = link->captureWhole() ? link->capturePath() : link->path();
            shown.stream = !link->captureWhole();
        }
        entered.push_back(std::move(shown));
    }
    m_compare->setLogs(std::move(logs), std::move(entered));
}

// A size of zero or less means the length is not known: the range becomes 0 to 0, which
// QProgressBar shows as a busy bar. Otherwise the bar counts fixed steps and not bytes, so a large
// file cannot overflow its int range.
void MainWindow::loadStarted(const QString &path, qint64 size)
{
    Q_UNUSED(path)
    m_progress->setRange(0, size > 0 ? LoadQueue::progressSteps : 0);
    m_progress->setValue(0);
    m_progress->show();
    m_cancel->show();
}

void MainWindow::loadsEnded()
{
    m_progress->hide();
    m_cancel->hide();
    emit idle();
}

void MainWindow::loaded(LoadedLog &log)
{
    const bool failed = !log.result.error.isEmpty();
    // Only the model is moved out of log; its path and result are still read below.
    auto *opened = new LogTab(log.path, std::move(log.model));
    opened->setStream(log.result.stream);
    // Needed before addLogTab(), whose keep() enters the log: an entry without a digest is
    // skipped.
    opened->setDigest(log.result.digest, log.result.bytes);
    // From the logbook: its flights found as they were entered, before the
    // logbook enters them again.
    const auto fromLogbook = m_fromLogbook.find(log.path);
    // Kept as a bool because the iterator is no longer valid once the sighting has been copied and
    // erased. Erasing it makes the sighting count for this load only.
    const bool shown = fromLogbook != m_fromLogbook.end();
    LogbookSighting sighting;
    FlightRules kept;
    if (shown) {
        sighting = *fromLogbook;
        m_fromLogbook.erase(fromLogbook);
        // The rules are chosen in this order: those of the logbook's sighting, the round's, those
        // the logbook kept for this digest, and otherwise the tab's defaults. They are set before
        // addLogTab(), so the first entry in the logbook already uses them.
        opened->setRules(sighting.rules);
    } else if (m_round.rules) {
        // A round's log is read as the jury set the round.
        opened->setRules(*m_round.rules);
    } else if (m_logbook->logbook() && !failed && m_logbook->logbook()->keptRules(log.result.digest, kept)) {
        // A log the logbook knows opens as it was kept, with the settings
        // its flights and the flier's notes on them were entered with.
        opened->setRules(kept);
    }
    const QString name = opened->name();
    const QString where = log.path == QLatin1String("-") ? name : log.path;
    // What was read stays: a damaged card still has its flights.
    addLogTab(opened, failed ? tr("%1 (incomplete)").arg(name) : name,
        failed ? tr("%1: %2; what was read before it is shown").arg(where, log.result.error) : where);
    // Only a file can be opened again: not a pipe, nor standard input,
    // whatever it was.
    if (!log.result.stream && log.path != QLatin1String("-"))
        m_recent->remember(log.path);
    // The rest answers a request from the logbook, and only for a log read to its end.
    if (!shown || failed)
        return;
    // With other bytes the stored start time need not belong to any flight here, so the flier is
    // told and no flight is looked for.
    if (log.result.digest != sighting.digest)
        tell(tr("%1 is not the log the logbook holds as %2: its bytes differ. It is entered as a log of its own.")
                 .arg(log.path, sighting.name));
    else if (!opened->showFlightFrom(sighting.firstRecord, sighting.startSeconds))
        showStatus(tr("%1 has no flight starting at %2 with these settings.")
                       .arg(opened->name(), clockTime(double(sighting.startSeconds))),
            10000);
}

// Used for logs from files and for tabs the port controller opens, so both get the same
// connections and both are handed to the logbook.
void MainWindow::addLogTab(LogTab *opened, const QString &name, const QString &toolTip)
{
    connect(opened->chart(), &FlightChart::hovered, m_hover, &QLabel::setText);
    connect(opened->chart(), &FlightChart::notice, this, [this](const QString &text) { showStatus(text, 10000); });
    connect(opened, &LogTab::flightsChanged, this, &MainWindow::logsChanged);
    const int index = m_tabs->addTab(opened, name);
    m_tabs->setTabToolTip(index, toolTip);
    // Raising the tab runs currentChanged(), which sets the title and the actions for it.
    m_tabs->setCurrentIndex(index);
    // The arrow keys pan at once.
    opened->chart()->setFocus(Qt::OtherFocusReason);
    // A new tab is no change of flights, so the Compare tab would not hear of it otherwise.
    logsChanged();
    // Comes last, as a log that is already complete is entered within this call and may send
    // status or failure messages at once.
    m_logbook->keep(opened);
}

void MainWindow::liveNews(LogTab *live)
{
    const int index = m_tabs->indexOf(live);
    // The index is -1 for a tab that is not in the window. The title changes for a port in the
    // background too, while the status bar and the actions follow only the tab in front.
    if (index >= 0)
        m_tabs->setTabText(index, PortController::title(live));
    if (currentTab() == live) {
        showStatus(live->liveStatus(), 0);
        updatePortActions();
    }
}

// Saving and reconnecting need a port's tab, open or ended; disconnecting needs one that is still
// open. Without a log tab in front all three are disabled.
void MainWindow::updatePortActions()
{
    const LogTab *current = currentTab();
    const LiveLink *link = current ? current->link() : nullptr;
    m_saveReceived->setEnabled(link != nullptr);
    m_reconnect->setEnabled(link != nullptr);
    m_disconnect->setEnabled(link && link->isOpen());
}

// The timeout is in milliseconds; 0 keeps the message until another replaces it.
void MainWindow::showStatus(const QString &message, int timeout)
{
    statusBar()->showMessage(message, timeout);
}

// Said in the status bar and in a message box that waits for no one.
void MainWindow::fail(const QString &message)
{
    statusBar()->showMessage(message);
    // open() returns at once, unlike exec(), so loads and ports go on while the box is shown. The
    // box deletes itself when closed.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("altlog-view"), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// For news that is no failure: a box only, leaving the status bar as it is.
void MainWindow::tell(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Information, tr("altlog-view"), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::closeTab(int index)
{
    // Null for the Compare and Logbook tabs, which close without a question.
    LogTab *log = tab(index);
    if (log && log->link()
        && !m_ports->mayClose({log}, tr("Close %1?").arg(log->link()->settings().shortName()), false))
        return;
    m_ports->release(log);
    // Null when there is no tab, as when Close Tab is chosen in an empty window and the index is
    // -1.
    if (QWidget *widget = m_tabs->widget(index)) {
        // removeTab() does not delete the page, which leaves time for logsChanged() to rebuild the
        // lists without this log before its model is gone.
        m_tabs->removeTab(index);
        // The Compare tab lets go of a log's flights before they go.
        logsChanged();
        delete widget;
    }
}

void MainWindow::currentChanged()
{
    // The readout belongs to the chart that was in front before.
    m_hover->clear();
    LogTab *current = currentTab();
    for (QAction *action : std::as_const(m_logActions))
        action->setEnabled(current != nullptr);
    const bool comparing = m_compare && m_tabs->currentWidget() == m_compare;
    for (QAction *action : std::as_const(m_compareActions))
        action->setEnabled(comparing);
    // These exports work on either kind of chart, so a log tab or the Compare tab will do.
    for (QAction *action : std::as_const(m_chartActions))
        action->setEnabled(current != nullptr || comparing);
    for (QAction *action : std::as_const(m_logbookActions))
        action->setEnabled(m_logbookTab && m_tabs->currentWidget() == m_logbookTab);
    if (current && current->link())
        statusBar()->showMessage(current->liveStatus());
    // Runs on each change of tab, since whether there is a port, and whether it is open, differs
    // from tab to tab.
    updatePortActions();
    if (current)
        setWindowTitle(tr("%1 — altlog-view").arg(current->name()));
    else
        setWindowTitle(
            m_compare && m_tabs->currentWidget() == m_compare ? tr("Compare — altlog-view") : tr("altlog-view"));
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Links of every kind are let in here; dropEvent() sorts out the local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // A drop with no local file in it is left unaccepted. In a mixed drop the local files are
    // opened and the rest passed over.
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    openLogs(paths);
}

void MainWindow::endBySignal()
{
    // Set first, so that closeEvent(), even one already waiting on a question, no longer lets an
    // answer keep the window open.
    m_endingBySignal = true;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (LogTab *log = tab(i); log && log->link() && log->link()->isOpen())
            m_ports->disconnect(log);
    // No one may be there to save what no capture holds: it is written
    // where it can be, and the terminal told.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (LogTab *log = tab(i); log && log->link() && log->link()->unsaved())
            std::fprintf(stderr, "altlog-view: %s\n", qPrintable(PortController::rescue(log)));
    // A question or a file chooser left open would keep the viewer running
    // behind it, the ports already closed: each is answered No, and the
    // window closes as Quit would, without asking.
    const QWidgetList open = QApplication::topLevelWidgets();
    for (QWidget *widget : open)
        if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
            dialog->reject();
    // Goes through closeEvent(), which asks nothing now that the flag is set.
    close();
}

// True when the window may close: no edit waits, the last try saved them all, or the flier accepts
// losing them.
bool MainWindow::editsMayBeLeft()
{
    LogbookTableModel *edits = m_logbookTab ? m_logbookTab->tableModel() : nullptr;
    if (!edits || edits->waitingEdits() == 0)
        return true;
    // One last try, waiting a second for the lock.
    edits->retryEdits(1000);
    // Counted again because the try may have saved some: with three waiting and two saved, the
    // message speaks of one.
    const int waiting = edits->waitingEdits();
    if (waiting == 0)
        return true;
    // Only the wording depends on this: either the server is out of reach, or another program
    // holds the lock.
    const bool unreachable = m_logbook->logbook() && m_logbook->logbook()->serverLost();
    const QString lost = unreachable
        ? (waiting == 1 ? tr("1 edit in the logbook waits for its server, which cannot be reached, and is lost if you "
                             "quit now.")
                        : tr("%1 edits in the logbook wait for its server, which cannot be reached, and are lost if "
                             "you quit now.")
                              .arg(waiting))
        : waiting == 1
        ? tr("1 edit in the logbook waits for another program to let it go, and is lost if you quit now.")
        : tr("%1 edits in the logbook wait for another program to let it go, and are lost if you quit now.")
              .arg(waiting);
    // Cancel is the default, so Enter or Escape keeps the edits. A box rejected by endBySignal()
    // returns false as well, which closeEvent() then overrides by the flag.
    return QMessageBox::warning(this, tr("altlog-view"), lost + QLatin1Char(' ') + tr("Quit anyway?"),
               QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Yes;
}

void MainWindow::backUpLogbook()
{
    Logbook *kept = m_logbook->logbook();
    if (!kept) {
        tell(tr("This window keeps no logbook to back up."));
        return;
    }
    // Suggests the logbook's own folder and a name with today's date in ISO form, so that backups
    // sort by day.
    const QString path = QFileDialog::getSaveFileName(this, tr("Back up Logbook"),
        QFileInfo(kept->path()).absolutePath() + QStringLiteral("/logbook-")
            + QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".sqlite"),
        tr("Logbooks (*.sqlite);;All files (*)"));
    // An empty path means the chooser was cancelled, which is no failure and gets no message.
    if (path.isEmpty())
        return;
    QString reason;
    if (!kept->backUp(path, reason)) {
        tell(tr("The logbook was not backed up: %1").arg(reason));
        return;
    }
    showStatus(tr("The logbook is backed up as %1.").arg(path), 10000);
}

void MainWindow::copyLogbookTo()
{
    Logbook *kept = m_logbook->logbook();
    if (!kept) {
        tell(tr("This window keeps no logbook to copy."));
        return;
    }
    // Tells Cancel from OK, as both can come with an empty text; either way nothing is copied.
    bool ok = false;
    // The label's & would underline the letter after it.
    const QString where = QInputDialog::getText(this, tr("Copy Logbook To"),
        tr("Every log and flight of\n%1\nwith your columns, into a new logbook:\na file, or a club's server as "
           "postgresql://host/database.")
            .arg(QString(kept->path()).replace(QLatin1Char('&'), QLatin1String("&&"))),
        QLineEdit::Normal, QString(), &ok)
                              .trimmed();
    if (!ok || where.isEmpty())
        return;
    // A second Logbook for the length of this call; the window goes on keeping its own.
    Logbook copy;
    QString reason;
    // The copy starts only if the target opened, and reason holds the words of whichever step
    // failed.
    if (copy.open(where, reason) != Logbook::Failure::None || !copyLogbook(*kept, copy, reason)) {
        tell(tr("The logbook was not copied: %1").arg(reason));
        return;
    }
    showStatus(tr("The logbook is copied to %1.").arg(copy.path()), 10000);
}

void MainWindow::chooseLogbook()
{
    LogbookSettingsDialog dialog(QSettings().value(logbookWhereKey).toString(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An empty location is stored as it is and means the data folder's file, as chosenLogbook()
    // reads it. The logbook now open is not exchanged.
    QSettings().setValue(logbookWhereKey, dialog.where());
    showStatus(tr("The logbook is kept in %1 from the next start of altlog-view.")
                   .arg(LogbookLocation::shown(dialog.where().isEmpty() ? Logbook::defaultPath() : dialog.where())),
        10000);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Quitting ends every connection: the user is asked, and told where the
    // bytes are kept.
    QList<LogTab *> logs;
    // Only log tabs are gathered, since the port controller is asked about those.
    for (int i = 0; i < m_tabs->count(); ++i)
        if (LogTab *log = tab(i))
            logs << log;
    // With a port still open, the question says that quitting stops the reading.
    const bool reading = std::any_of(
        logs.cbegin(), logs.cend(), [](const LogTab *log) { return log->link() && log->link()->isOpen(); });
    // A signal that comes while a question is open answers it No and ends
    // the viewer all the same: the flag is read again after each question.
    const auto refused = [this](bool mayQuit) { return !mayQuit && !m_endingBySignal; };
    // Unsaved logbook edits are asked about before the ports; a refusal here means the second
    // question is never shown.
    if (!m_endingBySignal && refused(editsMayBeLeft())) {
        event->ignore();
        return;
    }
    if (!m_endingBySignal
        && refused(
            m_ports->mayClose(logs, reading ? tr("Quit and stop reading these ports?") : tr("Quit?"), reading))) {
        event->ignore();
        return;
    }
    // Only after both questions, so a quit the user takes back leaves the loads running.
    m_loads->stop();
    event->accept();
}
