// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef QUITSIGNALS_H
#define QUITSIGNALS_H

#include <QObject>

class QSocketNotifier;

// The signals that would otherwise end the viewer on the spot with a port's
// line left raw, exclusive and locked, and a capture unflushed (SIGTERM,
// SIGHUP, SIGINT, SIGQUIT and the rest that end a process), as a signal of
// the event loop: the handler only writes the signal's number to a pipe,
// which the loop reads. One at a time; the handlers stay until it goes.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    // The first of them arrived; a second, while the first is handled,
    // ends the process as the signal would have.
    void received(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
};

#endif
