// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookKeeper.h"

#include "LiveLink.h"
#include "LogTab.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

LogbookKeeper::LogbookKeeper(const QString &path, QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_retry(new QTimer(this))
{
    m_retry->setInterval(Logbook::retryEveryMilliseconds);
    connect(m_retry, &QTimer::timeout, this, &LogbookKeeper::retry);
    if (path.isEmpty())
        return;
    QString reason;
    Logbook::Failure failure = m_logbook.open(path, reason);
    if (failure == Logbook::Failure::Broken) {
        // Never deleted: moved aside, and a new one only when the flier
        // says so.
        const auto answer = QMessageBox::question(window, tr("altlog-view"),
            tr("The logbook cannot be read:\n%1\n\nMove it aside (it is kept, renamed) and start a new logbook?")
                .arg(reason),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            QString moved;
            failure = Logbook::moveAside(path, moved) ? m_logbook.open(path, reason) : Logbook::Failure::Other;
            if (!moved.isEmpty())
                reason = moved;
        }
    }
    if (failure != Logbook::Failure::None) {
        const QString message = failure == Logbook::Failure::Locked
            ? tr("%1\nAnother program holds the logbook: this window keeps none until it is restarted.").arg(reason)
            : tr("%1\nThis window keeps no logbook until it is restarted.").arg(reason);
        // Once the window is up.
        QTimer::singleShot(0, this, [this, message] { emit failed(message); });
    }
}

void LogbookKeeper::keep(LogTab *tab)
{
    if (!m_logbook.isOpen())
        return;
    connect(tab, &LogTab::flightsChanged, this, [this, tab] {
        if (!tab->link() || !tab->link()->isOpen())
            enter(tab);
    });
    if (tab->link()) {
        // A capture is entered once its connection has ended.
        connect(tab, &LogTab::liveChanged, this, [this, tab] {
            if (!tab->link()->isOpen() && tab->digest().isEmpty())
                enter(tab);
        });
        return;
    }
    enter(tab);
}

void LogbookKeeper::enter(LogTab *tab)
{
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
    if (entry.digest.isEmpty())
        return;
    QString reason;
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
    default:
        emit failed(tr("Logbook: %1 was not entered: %2").arg(entry.name, reason));
        break;
    }
}

void LogbookKeeper::retry()
{
    const QList<QPointer<LogTab>> tabs = m_waiting;
    for (const QPointer<LogTab> &tab : tabs)
        if (tab)
            enter(tab);
    m_waiting.removeAll(nullptr);
    if (m_waiting.isEmpty())
        m_retry->stop();
}
