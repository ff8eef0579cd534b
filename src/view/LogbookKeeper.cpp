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
{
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
    entry.rules = model.rules();
    entry.flights = model.flights();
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
    if (!m_logbook.enter(entry, reason)) {
        emit failed(tr("Logbook: %1 was not entered: %2").arg(entry.name, reason));
        return;
    }
    emit changed();
}
