// SPDX-License-Identifier: GPL-3.0-or-later

#include "QuitSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Carries a process signal into the event loop: onSignal() writes its number as one byte to the
// pipe, the notifier wakes the loop, and the lambda reads the byte and emits received(). The pipe
// and the flag live at file level because a signal handler is given no object.
int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t arrived = 0;
constexpr int handled[] = {SIGTERM, SIGHUP, SIGINT};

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
    // Without a pipe no handler is installed, and the signals keep their former effect.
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
    for (const int signal : handled)
        ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    // The handlers go before the pipe closes, so that none writes to a closed descriptor.
    for (const int signal : handled)
        std::signal(signal, SIG_DFL);
    for (int &end : pipeEnds) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}
