// SPDX-License-Identifier: GPL-3.0-or-later

#include "Terminal.h"

#include "EndingSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the signal handler restores: one terminal at a time. g_saved is
// written before g_terminalFd publishes it, and only with the handled signals
// blocked, so the handler never sees half of it. The descriptor is atomic, so
// that reading it in the handler is defined; lock-free, so that it is
// async-signal-safe.
std::atomic<int> g_terminalFd {-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free descriptor");
termios g_saved;

const auto &handledSignals = endingSignals;

// Set while an Interruptible holds SIGINT back for its wait; the handler
// then only notes the signal, and the wait ends.
volatile std::sig_atomic_t g_holdInterrupt = 0;
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void restoreAndDie(int signal)
{
    if (signal == SIGINT && g_holdInterrupt) {
        g_interrupted = 1;
        return;
    }
    // Async-signal-safe calls only.
    const int fd = g_terminalFd.load();
    if (fd >= 0) {
        tcsetattr(fd, TCSANOW, &g_saved);
        // The port's exclusive mode goes with us; its flock goes with the
        // process by itself.
        ioctl(fd, TIOCNXCL);
    }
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

bool isRaw(const termios &now)
{
    return (now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0
        && (now.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP)) == 0 && (now.c_cflag & CSIZE) == CS8
        && (now.c_cflag & (PARENB | CRTSCTS)) == 0 && (now.c_cflag & CLOCAL) != 0 && now.c_cc[VMIN] == 1
        && now.c_cc[VTIME] == 0;
}

bool sameDevice(const struct stat &a, int fd)
{
    struct stat b;
    return fstat(fd, &b) == 0 && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

} // namespace

bool isUsersTerminal(int fd)
{
    // Only our controlling terminal gives its session.
    if (tcgetsid(fd) != -1)
        return true;
    struct stat log;
    if (fstat(fd, &log) != 0)
        return false;
    const int standard[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    return std::any_of(std::begin(standard), std::end(standard), [&log](int fd) { return sameDevice(log, fd); });
}

std::string RawTerminal::enter(int fd, const BaudRate *baud)
{
    leave();
    termios saved;
    if (tcgetattr(fd, &saved) != 0)
        return std::strerror(errno);
    termios raw = saved;
    cfmakeraw(&raw);
    // cfmakeraw keeps input flow control, which would send 0x11 and 0x13
    // down the line.
    raw.c_iflag &= ~tcflag_t(IXOFF);
    // No carrier to wait for and no CTS to wait on: a logger has three wires.
    raw.c_cflag |= CREAD | CLOCAL;
    raw.c_cflag &= ~tcflag_t(CRTSCTS);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (baud && (cfsetispeed(&raw, baud->speed) != 0 || cfsetospeed(&raw, baud->speed) != 0))
        return std::strerror(errno);

    installHandlers();
    const SignalsBlocked blocked;
    g_saved = saved;
    g_terminalFd = fd;
    // TCSAFLUSH: what arrived before was read in cooked mode, changed or
    // held back by it; the scan finds its way in at the next sync byte.
    // tcsetattr succeeds when any one of the changes took; check them all.
    std::string error;
    termios now;
    if (tcsetattr(fd, TCSAFLUSH, &raw) != 0 || tcgetattr(fd, &now) != 0)
        error = std::strerror(errno);
    else if (cfgetispeed(&now) != cfgetispeed(&raw) || cfgetospeed(&now) != cfgetospeed(&raw))
        error = "speed " + std::to_string(baud ? baud->rate : 0) + " not accepted";
    else if (!isRaw(now))
        error = "raw mode not accepted";
    if (!error.empty()) {
        tcsetattr(fd, TCSANOW, &saved);
        g_terminalFd = -1;
        return error;
    }
    m_fd = fd;
    return error;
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

Interruptible::Interruptible(bool live)
{
    struct sigaction old
    {};
    // A file is read to its end at once; only a wait needs breaking into.
    // An interrupt that the parent ignores stays ignored.
    if (!live || sigaction(SIGINT, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
        return;
    installHandlers();
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_BLOCK, &interrupt, &m_old);
    g_interrupted = 0;
    g_holdInterrupt = 1;
    m_active = true;
}

Interruptible::~Interruptible()
{
    end();
}

bool Interruptible::waitReadable(int fd)
{
    if (!m_active)
        return true;
    // SIGINT is let in during the wait alone, so that none can slip in
    // between a check of the flag and a read that would then block.
    sigset_t waiting = m_old;
    sigdelset(&waiting, SIGINT);
    pollfd p {fd, POLLIN, 0};
    while (!g_interrupted) {
        if (ppoll(&p, 1, nullptr, &waiting) >= 0 || errno != EINTR) {
            // A ppoll that finds data at once puts the old mask back without
            // letting a pending SIGINT in: on a source that is always ready
            // (/dev/zero, a fast serial line) it would never come. Take it
            // here; one call per block.
            sigset_t interrupt;
            sigemptyset(&interrupt);
            sigaddset(&interrupt, SIGINT);
            const timespec now {0, 0};
            if (sigtimedwait(&interrupt, nullptr, &now) == SIGINT)
                g_interrupted = 1;
            // Otherwise data, an end, a hang-up or an error: the read tells.
            return !g_interrupted;
        }
    }
    return false;
}

bool Interruptible::end()
{
    if (m_active) {
        // A SIGINT that came while the log was reported is taken now.
        sigprocmask(SIG_SETMASK, &m_old, nullptr);
        g_holdInterrupt = 0;
        m_active = false;
    }
    return g_interrupted != 0;
}

void dieOfInterrupt()
{
    std::signal(SIGINT, SIG_DFL);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    raise(SIGINT);
    // Not reached: SIGINT is unblocked and at its default.
    std::_Exit(128 + SIGINT); // cppcheck-suppress unreachableCode
}
