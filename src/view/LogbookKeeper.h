// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKKEEPER_H
#define LOGBOOKKEEPER_H

#include "Logbook.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

class LogTab;
class QWidget;

// Keeps the logbook for the window: opens it (or, for a file that is no
// logbook, asks the flier before moving it aside and starting anew), and
// enters each log a tab holds: a file when it is read, a port's capture
// when its connection ends, and either again when its heights change.
// Without a logbook, for the session or by the flier's choice, it does
// nothing and says why once.
class LogbookKeeper : public QObject
{
    Q_OBJECT

public:
    // path: the logbook's file; empty for none. Questions and messages
    // belong to window.
    LogbookKeeper(const QString &path, QWidget *window);

    [[nodiscard]] Logbook *logbook() { return m_logbook.isOpen() ? &m_logbook : nullptr; }
    // Enters the tab's log now, or for a live one once its connection
    // ends, and again whenever its flights are found anew. A log held up
    // by another program's lock is tried again until it is entered.
    void keep(LogTab *tab);
    // The logs waiting for a lock to be let go.
    [[nodiscard]] int waiting() const { return int(m_waiting.size()); }

signals:
    // The logbook holds something new.
    void changed();
    void status(const QString &message, int timeout);
    void failed(const QString &message);

private:
    void enter(LogTab *tab);
    // The waiting logs tried again, each briefly, so that the window is
    // never frozen for the timeout.
    void retry();

    Logbook m_logbook;
    QWidget *m_window;
    QList<QPointer<LogTab>> m_waiting;
    QTimer *m_retry;
};

#endif
