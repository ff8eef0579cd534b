// SPDX-License-Identifier: GPL-3.0-or-later

#include "Terminal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// What the signal handler restores: one terminal at a time. g_saved is
// written before g_terminalFd publishes it, and only with the handled signals
// blocked, so the handler never sees half of it. The descriptor is atomic, so
// that reading it in the handler is defined; lock-free, so that it is
// async-signal-safe.
std::atomic<int> g_terminalFd {-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free descriptor");
termios g_saved;

const int handledSignals[] = {SIGHUP, SIGINT, SIGTERM};

extern "C" void restoreAndDie(int signal)
{
    // Async-signal-safe calls only.
    const int fd = g_terminalFd.load();
    if (fd >= 0)
        tcsetattr(fd, TCSANOW, &g_saved);
    std::signal(signal, SIG_DFL);
    // Blocked until the handler returns, then fatal: the exit status tells
    // of the signal, as if it had never been caught.
    raise(signal);
}

sigset_t handledSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : handledSignals)
        sigaddset(&set, signal);
    return set;
}

// Signals that the parent ignores (nohup) stay ignored.
void installHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action
    {};
    action.sa_handler = restoreAndDie;
    action.sa_mask = handledSet();
    for (const int signal : handledSignals) {
        struct sigaction old
        {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

class SignalsBlocked
{
public:
    SignalsBlocked()
    {
        const sigset_t set = handledSet();
        sigprocmask(SIG_BLOCK, &set, &m_old);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &m_old, nullptr); }
    SignalsBlocked(const SignalsBlocked &) = delete;
    SignalsBlocked &operator=(const SignalsBlocked &) = delete;

private:
    sigset_t m_old;
};

// tcsetattr succeeds when any one of the changes took; check them all.
bool isRaw(int fd, const termios &wanted)
{
    termios now;
    if (tcgetattr(fd, &now) != 0)
        return false;
    return (now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0
        && (now.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP)) == 0 && (now.c_cflag & CSIZE) == CS8
        && (now.c_cflag & PARENB) == 0 && now.c_cc[VMIN] == 1 && now.c_cc[VTIME] == 0
        && cfgetispeed(&now) == cfgetispeed(&wanted) && cfgetospeed(&now) == cfgetospeed(&wanted);
}

} // namespace

int RawTerminal::enter(int fd, const speed_t *speed)
{
    leave();
    termios saved;
    if (tcgetattr(fd, &saved) != 0)
        return errno;
    termios raw = saved;
    cfmakeraw(&raw);
    // cfmakeraw keeps input flow control, which would send 0x11 and 0x13
    // down the line.
    raw.c_iflag &= ~tcflag_t(IXOFF);
    raw.c_cflag |= CREAD;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (speed && (cfsetispeed(&raw, *speed) != 0 || cfsetospeed(&raw, *speed) != 0))
        return errno;

    installHandlers();
    const SignalsBlocked blocked;
    g_saved = saved;
    g_terminalFd = fd;
    // TCSAFLUSH: what arrived before was read in cooked mode, changed or
    // held back by it; the scan finds its way in at the next sync byte.
    int error = 0;
    if (tcsetattr(fd, TCSAFLUSH, &raw) != 0)
        error = errno;
    else if (!isRaw(fd, raw))
        error = EINVAL; // a speed or mode the device does not take
    if (error != 0) {
        tcsetattr(fd, TCSANOW, &saved);
        g_terminalFd = -1;
        return error;
    }
    m_fd = fd;
    return 0;
}

void RawTerminal::leave()
{
    if (m_fd < 0)
        return;
    const SignalsBlocked blocked;
    // A line that has hung up takes no settings; nothing more can be done.
    tcsetattr(m_fd, TCSANOW, &g_saved);
    g_terminalFd = -1;
    m_fd = -1;
}
