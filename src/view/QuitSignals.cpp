// SPDX-License-Identifier: GPL-3.0-or-later

#include "QuitSignals.h"

#include "EndingSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t arrived = 0;
// The signals that altlog restores a line on, but SIGPIPE: the viewer's
// writes to a closed socket or pipe (a server gone, a reader of its output
// gone) are errors it reports, never a reason to end.
bool handles(int signal)
{
    return signal != SIGPIPE;
}
// Those whose handler is ours, so that only those are given back.
sigset_t installed;

void onSignal(int signal)
{
    // A second one while the first is handled: the user means it.
    if (arrived) {
        // The signal is blocked while its own handler runs, so the raised one takes its default
        // effect when this returns.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    arrived = signal;
    const auto byte = static_cast<unsigned char>(signal);
    // Async-signal-safe; a full pipe already holds a signal to handle.
    [[maybe_unused]] const ssize_t wrote = ::write(pipeEnds[1], &byte, 1);
}

} // namespace

QuitSignals::QuitSignals(QObject *parent)
    : QObject(parent)
{
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(pipeEnds[0], &byte, 1) == 1)
            emit received(int(byte));
    });
    struct sigaction action
    {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigemptyset(&installed);
    for (const int signal : endingSignals) {
        struct sigaction old
        {};
        // What the parent ignored (nohup) stays ignored, as altlog leaves it.
        if (!handles(signal) || ::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        if (::sigaction(signal, &action, nullptr) == 0)
            sigaddset(&installed, signal);
    }
}

QuitSignals::~QuitSignals()
{
    for (const int signal : endingSignals)
        if (sigismember(&installed, signal) == 1)
            std::signal(signal, SIG_DFL);
    for (int &end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}
