// SPDX-License-Identifier: GPL-3.0-or-later

#include "MainWindow.h"

#include "CompareChart.h"
#include "CompareTab.h"
#include "FlightCards.h"
#include "FlightChart.h"
#include "LiveLink.h"
#include "LogLoader.h"
#include "LogTab.h"
#include "PortClaim.h"
#include "PortDialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

// One log being read: filled by the reading thread, taken over by the
// window once the thread has ended.
struct LoadJob
{
    QString path;
    std::unique_ptr<LogModel> model;
    QString openError; // the log could not be opened
    LoadResult result;
    qint64 size = 0; // 0 when unknown: a FIFO or a device
    LoadCanceller cancel;
    std::atomic<qint64> bytes {0};
};

namespace {

constexpr int recentCount = 8;
const QString recentKey = QStringLiteral("recentFiles");
const QString baudKey = QStringLiteral("port/baud");

bool isPort(const QString &path)
{
    return isSerialPort(QFile::encodeName(path).toStdString());
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_tabs(new QTabWidget(this))
    , m_hover(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_progressTimer(new QTimer(this))
{
    setWindowTitle(tr("altlog-view"));
    setAcceptDrops(true);
    m_tabs->setTabsClosable(true);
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
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_job)
            m_job->cancel.cancel();
    });
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &MainWindow::showProgress);

    createMenus();
    // 1200 by 700, or the screen's room where it is smaller.
    QSize size(1200, 700);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
}

MainWindow::~MainWindow()
{
    m_queue.clear();
    if (!m_thread)
        return;
    m_job->cancel.cancel();
    disconnect(m_thread, nullptr, this, nullptr);
    // A cancelled read ends at once, but for a read of a regular file on a
    // disk that hangs: then the thread is left to the process's end, which
    // is near, rather than keeping a closed window's process alive. It holds
    // its job, never the window.
    if (m_thread->wait(QDeadlineTimer(200)))
        delete m_thread;
}

void MainWindow::createMenus()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    QAction *open = file->addAction(tr("&Open..."), this, &MainWindow::chooseLogs);
    open->setShortcut(QKeySequence::Open);
    m_recentMenu = file->addMenu(tr("Open &Recent"));
    fillRecentMenu();
    file->addSeparator();
    QAction *records = file->addAction(tr("Export &records as CSV..."), this, [this] {
        exportWithDialog(tr("Export records as CSV"), tr("CSV files (*.csv)"), QStringLiteral(".csv"),
            [this](const QString &path) { return exportRecords(path); });
    });
    records->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QAction *flights = file->addAction(tr("Export &flights as CSV..."), this, [this] {
        exportWithDialog(tr("Export flights as CSV"), tr("CSV files (*.csv)"), QStringLiteral("-flights.csv"),
            [this](const QString &path) { return exportFlights(path); });
    });
    flights->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    QAction *picture = file->addAction(tr("Export &picture..."), this, [this] {
        exportWithDialog(tr("Export picture"), tr("PNG images (*.png)"), QStringLiteral(".png"),
            [this](const QString &path) { return exportPicture(path); });
    });
    picture->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction *cards = file->addAction(tr("Export flight &cards as PDF..."), this, [this] {
        exportWithDialog(tr("Export flight cards as PDF"), tr("PDF files (*.pdf)"), QStringLiteral("-cards.pdf"),
            [this](const QString &path) { return exportFlightCards(path); });
    });
    cards->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    m_saveReceived = file->addAction(tr("&Save received log..."), this, [this] {
        LogTab *current = currentTab();
        if (!current || !current->link())
            return;
        const QString proposed
            = QDir::homePath() + QLatin1Char('/') + QFileInfo(current->link()->capturePath()).fileName();
        const QString path = QFileDialog::getSaveFileName(
            this, tr("Save received log"), proposed, tr("Altitude logs (*.log *.LOG *.bin);;All files (*)"));
        if (!path.isEmpty())
            saveReceivedLog(path);
    });
    file->addSeparator();
    QAction *close = file->addAction(tr("&Close Tab"), this, [this] { closeTab(m_tabs->currentIndex()); });
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    QAction *quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *view = menuBar()->addMenu(tr("&View"));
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
        if (ZoomChart *chart = currentChart()) {
            chart->follow();
            chart->fit();
        }
    });
    follow->setShortcut(QKeySequence(Qt::Key_F));
    view->addSeparator();
    QAction *compare = view->addAction(tr("&Compare Flights"), this, &MainWindow::showCompare);
    compare->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));

    QMenu *port = menuBar()->addMenu(tr("&Port"));
    QAction *connectPort = port->addAction(tr("&Connect..."), this, &MainWindow::choosePort);
    connectPort->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_reconnect = port->addAction(tr("&Reconnect"), this, &MainWindow::reconnect);
    m_disconnect = port->addAction(tr("&Disconnect"), this, &MainWindow::disconnectPort);
    // Shortcuts work wherever the focus is in the window.
    for (QAction *action :
        {open, records, flights, picture, cards, close, quit, fit, clear, everything, follow, compare, connectPort})
        action->setShortcutContext(Qt::WindowShortcut);

    m_logActions = {records, cards, clear, everything};
    // Each live tab's news moves them, too.
    connect(port, &QMenu::aboutToShow, this, &MainWindow::updatePortActions);
    connect(file, &QMenu::aboutToShow, this, &MainWindow::updatePortActions);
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
    m_queue += paths;
    if (!m_thread)
        startNext();
}

int MainWindow::tabCount() const
{
    return m_tabs->count();
}

LogTab *MainWindow::tab(int index) const
{
    return qobject_cast<LogTab *>(m_tabs->widget(index));
}

LogTab *MainWindow::currentTab() const
{
    return qobject_cast<LogTab *>(m_tabs->currentWidget());
}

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
    if (!m_compare) {
        m_compare = new CompareTab;
        connect(m_compare->chart(), &CompareChart::hovered, m_hover, &QLabel::setText);
        m_tabs->addTab(m_compare, tr("Compare"));
        logsChanged();
    }
    m_tabs->setCurrentWidget(m_compare);
    return m_compare;
}

void MainWindow::logsChanged()
{
    if (!m_compare)
        return;
    std::vector<const LogTab *> logs;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (const LogTab *log = tab(i))
            logs.push_back(log);
    m_compare->setLogs(logs);
}

bool MainWindow::isLoading() const
{
    return m_thread || !m_queue.isEmpty();
}

std::uint32_t MainWindow::baud() const
{
    if (m_baud != 0)
        return m_baud;
    const auto last = QSettings().value(baudKey).toUInt();
    return last != 0 ? last : 9600;
}

QString MainWindow::captureFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/captures");
}

bool MainWindow::openPort(const QString &path, std::uint32_t baud)
{
    // A port is read by one tab at a time.
    const QString device = QFileInfo(path).canonicalFilePath();
    for (int i = 0; !device.isEmpty() && i < m_tabs->count(); ++i) {
        const LogTab *log = tab(i);
        if (log && log->link() && log->link()->isOpen()
            && QFileInfo(log->link()->path()).canonicalFilePath() == device) {
            m_tabs->setCurrentIndex(i);
            statusBar()->showMessage(tr("%1 is connected in this tab already").arg(path));
            return false;
        }
    }
    auto *opened = new LogTab(path, std::make_unique<LogModel>());
    QString reason;
    bool denied = false;
    if (!opened->connectPort(captureFolder(), baud, reason, denied)) {
        delete opened;
        QString message = tr("%1: %2").arg(path, reason);
        // How a user gets the serial ports: the device's own group, dialout
        // on Debian for USB serial adapters.
        if (denied) {
            const QString group = QString::fromStdString(deviceGroup(QFile::encodeName(path).toStdString()));
            message += tr("\n\nSerial ports such as %1 belong to the group %2. To read them, join it with\n"
                          "    sudo adduser $USER %2\n"
                          "then log out and in again.")
                           .arg(path, group);
        }
        fail(message);
        return false;
    }
    QSettings().setValue(baudKey, baud);
    QSettings().setValue(QStringLiteral("port/path"), path);
    QString name = path;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    // The tab says that it is live, and once it ended, that it did.
    connect(opened, &LogTab::liveChanged, this, [this, opened, name] {
        const int index = m_tabs->indexOf(opened);
        if (index >= 0)
            m_tabs->setTabText(index, opened->link()->isOpen() ? tr("%1 ●").arg(name) : tr("%1, ended").arg(name));
        if (currentTab() == opened) {
            statusBar()->showMessage(opened->liveStatus());
            updatePortActions();
        }
    });
    addLogTab(opened, tr("%1 ●").arg(name),
        opened->link()->captureWhole() ? tr("%1, captured into %2").arg(path, opened->link()->capturePath())
                                       : tr("%1: %2").arg(path, opened->link()->captureFailure()));
    statusBar()->showMessage(opened->liveStatus());
    return true;
}

void MainWindow::addLogTab(LogTab *opened, const QString &name, const QString &toolTip)
{
    connect(opened->chart(), &FlightChart::hovered, m_hover, &QLabel::setText);
    connect(opened->chart(), &FlightChart::notice, this,
        [this](const QString &text) { statusBar()->showMessage(text, 10000); });
    connect(opened, &LogTab::rulesChanged, this, &MainWindow::logsChanged);
    const int index = m_tabs->addTab(opened, name);
    m_tabs->setTabToolTip(index, toolTip);
    m_tabs->setCurrentIndex(index);
    // The arrow keys pan at once.
    opened->chart()->setFocus(Qt::OtherFocusReason);
    logsChanged();
}

void MainWindow::updatePortActions()
{
    const LogTab *current = currentTab();
    const LiveLink *link = current ? current->link() : nullptr;
    m_saveReceived->setEnabled(link != nullptr);
    m_reconnect->setEnabled(link != nullptr);
    m_disconnect->setEnabled(link && link->isOpen());
}

void MainWindow::choosePort()
{
    QSettings settings;
    PortDialog dialog(settings.value(QStringLiteral("port/path")).toString(), baud(), this);
    if (dialog.exec() != QDialog::Accepted || dialog.path().isEmpty())
        return;
    settings.setValue(QStringLiteral("port/path"), dialog.path());
    // The speed chosen is the one to use from now on.
    m_baud = dialog.baud();
    if (!isPort(dialog.path())) {
        const QFileInfo info(dialog.path());
        fail(info.exists() ? tr("%1: not a serial port; open it with File ▸ Open").arg(dialog.path())
                           : tr("%1: %2").arg(dialog.path(), QString::fromLocal8Bit(std::strerror(ENOENT))));
        return;
    }
    openPort(dialog.path(), dialog.baud());
}

bool MainWindow::reconnect()
{
    LogTab *current = currentTab();
    if (!current || !current->link())
        return false;
    // A port is opened once: the old connection ends before the new one.
    current->disconnectPort();
    return openPort(current->link()->path(), current->link()->baud());
}

void MainWindow::disconnectPort()
{
    if (LogTab *current = currentTab()) {
        current->disconnectPort();
        updatePortActions();
    }
}

bool MainWindow::saveReceivedLog(const QString &path)
{
    LogTab *current = currentTab();
    if (!current || !current->link())
        return false;
    // Every byte received: the capture's, and those kept in memory since it
    // stopped.
    QByteArray bytes;
    QString reason;
    if (!current->link()->receivedBytes(bytes, reason)) {
        fail(reason);
        return false;
    }
    return save(path, bytes);
}

void MainWindow::startNext()
{
    if (m_queue.isEmpty()) {
        m_progress->hide();
        m_cancel->hide();
        m_progressTimer->stop();
        emit idle();
        return;
    }
    // A terminal is a logger's line: read live, not to an end it may never
    // have.
    if (isPort(m_queue.first())) {
        openPort(m_queue.takeFirst(), baud());
        startNext();
        return;
    }
    m_job = std::make_shared<LoadJob>();
    m_job->path = m_queue.takeFirst();
    const QFileInfo info(m_job->path);
    m_job->size = info.isFile() && m_job->path != QLatin1String("-") ? info.size() : 0;
    std::shared_ptr<LoadJob> job = m_job;
    // The open too happens off this thread: a FIFO waits in it for its writer.
    m_thread = QThread::create([job] {
        job->model = std::make_unique<LogModel>();
        job->result = loadPath(
            job->path, *job->model, job->cancel, job->openError, [&job](qint64 bytes) { job->bytes = bytes; });
    });
    connect(m_thread, &QThread::finished, this, &MainWindow::finishLoad);
    m_progress->setRange(0, m_job->size > 0 ? 1000 : 0);
    m_progress->setValue(0);
    m_progress->show();
    m_cancel->show();
    m_progressTimer->start();
    statusBar()->showMessage(tr("Reading %1…").arg(m_job->path));
    m_thread->start();
}

void MainWindow::showProgress()
{
    if (!m_job)
        return;
    if (m_job->size > 0) {
        m_progress->setValue(int(m_job->bytes * 1000 / m_job->size));
        return;
    }
    // A FIFO or a pipe may wait long for its writer: say it waits, not only
    // that it reads.
    const QString name = m_job->path == QLatin1String("-") ? tr("standard input") : m_job->path;
    const qint64 bytes = m_job->bytes;
    statusBar()->showMessage(
        bytes == 0 ? tr("Waiting for data on %1…").arg(name) : tr("Reading %1: %2 bytes so far…").arg(name).arg(bytes));
}

void MainWindow::finishLoad()
{
    m_thread->deleteLater();
    m_thread = nullptr;
    const std::shared_ptr<LoadJob> job = std::move(m_job);
    if (!job->openError.isEmpty()) {
        fail(tr("%1: %2").arg(job->path, job->openError));
    } else if (job->result.cancelled) {
        statusBar()->showMessage(tr("Reading %1 was cancelled").arg(job->path));
    } else {
        const bool failed = !job->result.error.isEmpty();
        auto *opened = new LogTab(job->path, std::move(job->model));
        opened->setStream(job->result.stream);
        const QString name = opened->name();
        const QString where = job->path == QLatin1String("-") ? name : job->path;
        // What was read stays: a damaged card still has its flights.
        addLogTab(opened, failed ? tr("%1 (incomplete)").arg(name) : name,
            failed ? tr("%1: %2; what was read before it is shown").arg(where, job->result.error) : where);
        // Only a file can be opened again: not a pipe, nor standard input,
        // whatever it was.
        if (!job->result.stream && job->path != QLatin1String("-"))
            remember(job->path);
        if (failed) {
            fail(tr("%1: %2; showing what was read before the error").arg(where, job->result.error));
        } else if (job->result.bytes == 0) {
            statusBar()->showMessage(job->result.stream ? tr("%1: nothing arrived before its end").arg(where)
                                                        : tr("%1: the file is empty").arg(where));
        } else {
            statusBar()->showMessage(tr("Read %1").arg(job->path), 5000);
        }
    }
    startNext();
}

// Said in the status bar and in a message box that waits for no one.
void MainWindow::fail(const QString &message)
{
    statusBar()->showMessage(message);
    auto *box = new QMessageBox(QMessageBox::Warning, tr("altlog-view"), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::closeTab(int index)
{
    if (LogTab *log = tab(index); log && log->link()) {
        // The capture outlives the tab, and the user hears where it is.
        const bool wasOpen = log->link()->isOpen();
        log->disconnectPort();
        // Bytes only in memory go with the tab: the user is told, and may
        // save them first.
        const QString kept = log->link()->captureWhole()
            ? log->keptNote()
            : tr("%1; the bytes kept in memory are lost with the tab").arg(log->link()->captureFailure());
        const QString message = wasOpen ? tr("%1: disconnected; %2").arg(log->link()->path(), kept)
                                        : tr("%1: %2").arg(log->link()->path(), kept);
        statusBar()->showMessage(message);
        auto *box = new QMessageBox(QMessageBox::Information, tr("altlog-view"), message, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    if (QWidget *widget = m_tabs->widget(index)) {
        m_tabs->removeTab(index);
        // The Compare tab lets go of a log's flights before they go.
        logsChanged();
        delete widget;
    }
}

void MainWindow::currentChanged()
{
    m_hover->clear();
    LogTab *current = currentTab();
    for (QAction *action : std::as_const(m_logActions))
        action->setEnabled(current != nullptr);
    if (current && current->link())
        statusBar()->showMessage(current->liveStatus());
    updatePortActions();
    if (current)
        setWindowTitle(tr("%1 — altlog-view").arg(current->name()));
    else
        setWindowTitle(
            m_compare && m_tabs->currentWidget() == m_compare ? tr("Compare — altlog-view") : tr("altlog-view"));
}

void MainWindow::remember(const QString &path)
{
    QSettings settings;
    QStringList recent = settings.value(recentKey).toStringList();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > recentCount)
        recent.removeLast();
    settings.setValue(recentKey, recent);
    fillRecentMenu();
}

void MainWindow::fillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList recent = QSettings().value(recentKey).toStringList();
    for (const QString &path : recent)
        m_recentMenu->addAction(path, this, [this, path] { openLogs({path}); });
    m_recentMenu->setEnabled(!recent.isEmpty());
}

bool MainWindow::save(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        fail(tr("%1: %2").arg(path, file.errorString()));
        return false;
    }
    statusBar()->showMessage(tr("Wrote %1").arg(path), 5000);
    return true;
}

bool MainWindow::exportRecords(const QString &path)
{
    LogTab *current = currentTab();
    return current && save(path, current->csvRecords());
}

bool MainWindow::exportFlights(const QString &path)
{
    if (LogTab *current = currentTab())
        return save(path, current->csvFlights());
    if (!m_compare || m_tabs->currentWidget() != m_compare)
        return false;
    const QByteArray checked = m_compare->csvChecked();
    if (checked.isEmpty()) {
        fail(tr("%1: no flight is checked").arg(path));
        return false;
    }
    return save(path, checked);
}

bool MainWindow::exportPicture(const QString &path)
{
    ZoomChart *chart = currentChart();
    if (!chart)
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !chart->grab().save(&file, "PNG") || !file.commit()) {
        fail(tr("%1: %2").arg(path, file.errorString()));
        return false;
    }
    statusBar()->showMessage(tr("Wrote %1").arg(path), 5000);
    return true;
}

bool MainWindow::exportFlightCards(const QString &path)
{
    LogTab *current = currentTab();
    if (!current)
        return false;
    CardRequest request;
    request.path = current->path();
    request.stream = current->isStream();
    // A port's bytes are in its capture, which altlog reads again, when it
    // holds them all.
    if (current->link()) {
        const bool whole = current->link()->captureWhole();
        request.path = whole ? current->link()->capturePath() : current->link()->path();
        request.stream = !whole;
    }
    request.model = &current->model();
    request.flights = current->selectedFlights();
    if (request.flights.empty())
        for (std::size_t i = 0; i < current->model().flights().size(); ++i)
            request.flights.push_back(i);
    if (request.flights.empty()) {
        fail(tr("%1: no flight to print").arg(current->path()));
        return false;
    }
    request.marks[0] = current->chart()->markA();
    request.marks[1] = current->chart()->markB();
    return save(path, flightCardsPdf(request));
}

template <typename Export>
void MainWindow::exportWithDialog(const QString &title, const QString &filter, const QString &suffix, Export exportTo)
{
    if (!currentChart())
        return;
    // Beside the log shown, or for the Compare tab beside the first log.
    const LogTab *current = currentTab();
    for (int i = 0; !current && i < m_tabs->count(); ++i)
        current = tab(i);
    const QFileInfo log(current ? current->path() : QStringLiteral("compare"));
    const QString base = currentTab() ? log.completeBaseName() : QStringLiteral("compare");
    const QString proposed = log.absolutePath() + QLatin1Char('/') + base + suffix;
    const QString path = QFileDialog::getSaveFileName(this, title, proposed, filter);
    if (!path.isEmpty())
        exportTo(path);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    openLogs(paths);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Quitting ends every connection: the user is asked, and told where the
    // bytes are kept.
    QStringList open;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (LogTab *log = tab(i); log && log->link() && log->link()->isOpen())
            open << tr("%1: %2").arg(log->link()->path(),
                log->link()->captureWhole() ? log->keptNote()
                                            : tr("%1; the bytes kept in memory are lost unless you save them")
                                                  .arg(log->link()->captureFailure()));
    if (!open.isEmpty()
        && QMessageBox::question(this, tr("altlog-view"),
               tr("Quit and stop reading these ports?\n\n%1").arg(open.join(QLatin1Char('\n'))),
               QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
            != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    m_queue.clear();
    if (m_job)
        m_job->cancel.cancel();
    event->accept();
}
