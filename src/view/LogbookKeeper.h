// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKKEEPER_H
#define LOGBOOKKEEPER_H

#include "Logbook.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

class QThread;

class LogTab;
class QWidget;

// Keeps the logbook for the window: opens it, has its pages read through
// off the window's thread once the window is up (or, for a file that is
// damaged or no database, asks the flier before moving it aside and
// starting anew), and enters each log a tab holds: a file when it is read,
// a port's capture when its connection ends, and either again when its
// heights change; a log opened while the pages are read is entered once
// they are found whole. Without a logbook, for the session or by the
// flier's choice, it does nothing and says why once.
class LogbookKeeper : public QObject
{
    Q_OBJECT

public:
    // path: the logbook's file; empty for none. Questions and messages
    // belong to window.
    LogbookKeeper(const QString &path, QWidget *window);
    ~LogbookKeeper() override;
    LogbookKeeper(const LogbookKeeper &) = delete;
    LogbookKeeper &operator=(const LogbookKeeper &) = delete;

    [[nodiscard]] Logbook *logbook() { return m_logbook.isOpen() ? &m_logbook : nullptr; }
    // Enters the tab's log now, or for a live one once its connection
    // ends, and again whenever its flights are found anew. A log held up
    // by another program's lock is tried again until it is entered.
    void keep(LogTab *tab);
    // The logs waiting for a lock to be let go.
    [[nodiscard]] int waiting() const { return int(m_waiting.size()); }
    // Whether the logbook's pages are being read through, or the flier
    // asked whether to move it aside: its logs wait.
    [[nodiscard]] bool checking() const { return m_state == State::Checking; }

signals:
    // The logbook holds something new.
    void changed();
    void status(const QString &message, int timeout);
    void failed(const QString &message);

private:
    struct Check;
    enum class State { None, Checking, Open };

    void enter(LogTab *tab);
    // The pages read through in a worker; checked() on the window's thread.
    void startCheck();
    void checked();
    // The flier asked whether to move the logbook aside, said why.
    void offerMoveAside(const QString &reason);
    void keepNone(const QString &reason, Logbook::Failure failure);
    // The logs that waited for the check entered, or dropped.
    void enterPending();
    // The waiting logs tried again, each briefly, so that the window is
    // never frozen for the timeout.
    void retry();

    Logbook m_logbook;
    QString m_path;
    QWidget *m_window;
    QList<QPointer<LogTab>> m_waiting;
    QList<QPointer<LogTab>> m_pending;
    QTimer *m_retry;
    State m_state = State::None;
    std::shared_ptr<Check> m_check;
    QThread *m_worker = nullptr;
};

#endif
