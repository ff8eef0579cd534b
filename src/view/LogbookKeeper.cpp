// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookKeeper.h"

#include "LiveLink.h"
#include "LogTab.h"
#include "LogbookFile.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

// What the worker found, read on the window's thread once it has ended.
struct LogbookKeeper::Check
{
    // Atomic because the window's thread sets it while the worker may still be reading. The other
    // fields need no lock: the worker writes them, and they are read only after wait() has
    // returned.
    std::atomic<bool> stop {false};
    LogbookFile::Pages pages = LogbookFile::Pages::Unread;
    int code = 0;
    QString reason;
};

// An empty path leaves m_state at None, so keep() and enter() do nothing for the whole session. In
// the other cases the state is set here and the follow-up runs from the event loop.
LogbookKeeper::LogbookKeeper(const QString &path, QWidget *window)
    : QObject(window)
    , m_path(path)
    , m_window(window)
    , m_retry(new QTimer(this))
{
    m_retry->setInterval(Logbook::retryEveryMilliseconds);
    connect(m_retry, &QTimer::timeout, this, &LogbookKeeper::retry);
    if (path.isEmpty())
        return;
    QString reason;
    // Its pages are read through once the window is up, not before.
    const Logbook::Failure failure = m_logbook.open(path, reason, Logbook::Check::Later);
    if (failure == Logbook::Failure::Broken) {
        // Checking covers the time the question is open as well, so logs loaded before the flier
        // answers queue in m_pending.
        m_state = State::Checking;
        QTimer::singleShot(0, this, [this, reason] { offerMoveAside(reason); });
    } else if (failure != Logbook::Failure::None) {
        keepNone(reason, failure);
    } else if (m_logbook.pagesHeld()) {
        m_state = State::Checking;
        QTimer::singleShot(0, this, &LogbookKeeper::startCheck);
    } else {
        m_state = State::Open;
    }
}

LogbookKeeper::~LogbookKeeper()
{
    // A check still reading is stopped within SQLite's next steps.
    if (m_worker) {
        // The worker has no parent, so it is deleted here, and only after wait(): deleting a
        // running QThread ends the program. checked() sets m_worker to null, so it is not deleted
        // twice.
        m_check->stop = true;
        m_worker->wait();
        delete m_worker;
    }
}

void LogbookKeeper::keepNone(const QString &reason, Logbook::Failure failure)
{
    // Nothing in this class leaves None again, so the queued logs are dropped. The message is
    // posted, not emitted here, because the constructor can get this far before anyone has
    // connected to failed().
    m_state = State::None;
    m_pending.clear();
    const QString message = failure == Logbook::Failure::Locked
        ? tr("%1\nAnother program holds the logbook: this window keeps none until it is restarted.").arg(reason)
        : tr("%1\nThis window keeps no logbook until it is restarted.").arg(reason);
    // Once the window is up.
    QTimer::singleShot(0, this, [this, message] { emit failed(message); });
}

void LogbookKeeper::startCheck()
{
    // The thread holds its own share of the Check and its own copy of the path, so it does not
    // touch m_logbook while the window uses it.
    m_check = std::make_shared<Check>();
    // SQLite's quick_check of a season of 200,000 flights reads its 30 MB
    // in 65 ms, and in about half a second from a cold disk: never on the
    // window's thread.
    m_worker = QThread::create([check = m_check, path = m_logbook.path()] {
        check->pages = LogbookFile::check(path, check->code, check->reason, &check->stop);
    });
    // The keeper lives in the window's thread, so the worker's signal is queued and checked() runs
    // there.
    connect(m_worker, &QThread::finished, this, &LogbookKeeper::checked);
    m_worker->start(QThread::LowPriority);
}

void LogbookKeeper::checked()
{
    // finished() is emitted just before the thread ends; wait() covers the rest.
    m_worker->wait();
    m_worker->deleteLater();
    m_worker = nullptr;
    if (m_check->pages == LogbookFile::Pages::Damaged) {
        // Closed with nothing folded into it: its write-ahead log keeps
        // the latest writes, and goes aside with it.
        const QString reason = tr("%1: the logbook is damaged: %2").arg(m_logbook.path(), m_check->reason);
        m_logbook.close();
        // The state stays Checking here, so logs go on waiting until the flier has answered.
        emit changed();
        offerMoveAside(reason);
        return;
    }
    if (m_check->pages == LogbookFile::Pages::Whole)
        m_logbook.pagesWhole();
    else
        // Kept, but nothing folded into the file while it cannot be read
        // through; the next start reads it again.
        emit status(tr("The logbook's pages could not be read through: %1").arg(m_check->reason), 10000);
    // Set before enterPending(): while the state is Checking, enter() would only queue the logs
    // again.
    m_state = State::Open;
    enterPending();
}

void LogbookKeeper::offerMoveAside(const QString &reason)
{
    // Never deleted: moved aside, and a new one only when the flier says
    // so.
    auto *box = new QMessageBox(QMessageBox::Question, tr("altlog-view"),
        tr("The logbook cannot be read:\n%1\n\nMove it aside (it is kept, renamed, its write-ahead log beside it) "
           "and start a new logbook?")
            .arg(reason),
        QMessageBox::Yes | QMessageBox::No, m_window);
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, reason] {
        // Anything but a click on Yes counts as No, also a box closed by reject(), as
        // MainWindow::endBySignal() does.
        if (box->clickedButton() != box->button(QMessageBox::Yes)) {
            keepNone(reason, Logbook::Failure::Broken);
            return;
        }
        QString why, aside;
        if (!Logbook::moveAside(m_path, why, &aside)) {
            keepNone(why, Logbook::Failure::Other);
            return;
        }
        // The old file has left m_path by now, so this open starts a new logbook there.
        const Logbook::Failure failure = m_logbook.open(m_path, why);
        if (failure != Logbook::Failure::None) {
            keepNone(why, failure);
            return;
        }
        m_state = State::Open;
        emit status(tr("The old logbook is kept as %1; a new one starts.").arg(aside), 10000);
        emit changed();
        enterPending();
    });
    box->open();
}

void LogbookKeeper::enterPending()
{
    // A tab closed while it waited has become a null pointer and is skipped: of three queued tabs
    // with one closed, two are entered.
    const QList<QPointer<LogTab>> tabs = m_pending;
    m_pending.clear();
    for (const QPointer<LogTab> &tab : tabs)
        if (tab)
            enter(tab);
}

void LogbookKeeper::keep(LogTab *tab)
{
    if (m_state == State::None)
        return;
    // While a port is still being read its flights change all the time; those changes are passed
    // over until the link has closed.
    connect(tab, &LogTab::flightsChanged, this, [this, tab] {
        if (!tab->link() || !tab->link()->isOpen())
            enter(tab);
    });
    if (tab->link()) {
        // A capture is entered once its connection has ended.
        connect(tab, &LogTab::liveChanged, this, [this, tab] {
            // enter() gives the tab its digest, so further liveChanged signals after the first
            // entry do nothing.
            if (!tab->link()->isOpen() && tab->digest().isEmpty())
                enter(tab);
        });
        return;
    }
    enter(tab);
}

void LogbookKeeper::enter(LogTab *tab)
{
    if (m_state == State::Checking) {
        // Queued once however often its flights change meanwhile; the model is read only when the
        // entry is made, so the latest flights go in.
        if (!m_pending.contains(tab))
            m_pending.append(tab);
        return;
    }
    if (m_state == State::None)
        return;
    LogbookEntry entry;
    const LogModel &model = tab->model();
    entry.takeFlights(model);
    if (const LiveLink *link = tab->link()) {
        QByteArray bytes;
        QString reason;
        if (!link->receivedBytes(bytes, reason)) {
            emit failed(tr("Logbook: %1").arg(reason));
            return;
        }
        // Set on the tab first, because the entry's digest and size are read back from the tab
        // below, for captures and files alike.
        tab->setDigest(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256), bytes.size());
        entry.source = QStringLiteral("capture");
        entry.cutShort = !link->captureWhole();
        const QFileInfo capture(link->capturePath());
        entry.path = link->captureWhole() ? capture.absoluteFilePath() : QString();
        entry.name = link->capturePath().isEmpty() ? link->settings().shortName() : capture.fileName();
        entry.date = capture.exists() ? capture.lastModified() : QDateTime::currentDateTime();
    } else {
        const bool stdinLog = tab->path() == QLatin1String("-");
        const QFileInfo file(tab->path());
        entry.source = stdinLog ? QStringLiteral("standard input")
            : tab->isStream()   ? QStringLiteral("stream")
                                : QStringLiteral("file");
        entry.path = stdinLog || tab->isStream() ? QString() : file.absoluteFilePath();
        entry.name = tab->name();
        entry.date = stdinLog || tab->isStream() ? QDateTime::currentDateTime() : file.lastModified();
    }
    entry.digest = tab->digest();
    entry.size = tab->bytes();
    // The digest is what the logbook knows a log by; without one there is nothing to enter it
    // under.
    if (entry.digest.isEmpty())
        return;
    QString reason;
    // Taken off the list before the write and put back only on Busy, so a tab waits there at most
    // once. Being there already also means a retry, which uses the retry wait and does not repeat
    // the status message.
    const bool again = m_waiting.contains(tab);
    m_waiting.removeAll(tab);
    switch (m_logbook.enter(entry, reason, again ? Logbook::retryWaitMilliseconds : -1)) {
    case Logbook::Write::Stored:
        emit changed();
        break;
    case Logbook::Write::Busy:
        if (!again)
            emit status(m_logbook.serverLost()
                    ? tr("The logbook's server cannot be reached: %1 is entered once it is back.").arg(entry.name)
                    : tr("Another program holds the logbook: %1 is entered once it lets go.").arg(entry.name),
                10000);
        m_waiting.append(tab);
        m_retry->start();
        break;
    // Not tried again by the timer: the tab is off m_waiting, and only a change of its flights
    // enters it anew.
    default:
        emit failed(tr("Logbook: %1 was not entered: %2").arg(entry.name, reason));
        break;
    }
}

void LogbookKeeper::retry()
{
    // A copy, since enter() removes from and appends to m_waiting during the loop. Closed tabs
    // never reach enter(), so their null pointers are swept out afterwards; otherwise the timer
    // would not stop.
    const QList<QPointer<LogTab>> tabs = m_waiting;
    for (const QPointer<LogTab> &tab : tabs)
        if (tab)
            enter(tab);
    m_waiting.removeAll(nullptr);
    if (m_waiting.isEmpty())
        m_retry->stop();
}
