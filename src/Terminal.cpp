#include "Terminal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// What the signal handler restores: one terminal at a time. Written only
// with the handled signals blocked, so the handler never sees half of it.
int g_terminalFd = -1;
termios g_saved;

const int handledSignals[] = {SIGHUP, SIGINT, SIGTERM};

extern "C" void restoreAndDie(int signal)
{
    // Async-signal-safe calls only.
    if (g_terminalFd >= 0)
        tcsetattr(g_terminalFd, TCSANOW, &g_saved);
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

struct BaudRate
{
    unsigned long rate;
    speed_t speed;
};

} // namespace

bool parseBaudRate(const char *text, speed_t &speed)
{
    static const BaudRate rates[] = {
        {50, B50},
        {75, B75},
        {110, B110},
        {134, B134},
        {150, B150},
        {200, B200},
        {300, B300},
        {600, B600},
        {1200, B1200},
        {1800, B1800},
        {2400, B2400},
        {4800, B4800},
        {9600, B9600},
        {19200, B19200},
        {38400, B38400},
        {57600, B57600},
        {115200, B115200},
        {230400, B230400},
        {460800, B460800},
        {500000, B500000},
        {576000, B576000},
        {921600, B921600},
        {1000000, B1000000},
        {1152000, B1152000},
        {1500000, B1500000},
        {2000000, B2000000},
        {2500000, B2500000},
        {3000000, B3000000},
        {3500000, B3500000},
        {4000000, B4000000},
    };
    // Digits only: no sign, no space, no suffix.
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text) || std::strlen(text) > 7)
        return false;
    const unsigned long rate = std::strtoul(text, nullptr, 10);
    const auto *found
        = std::find_if(std::begin(rates), std::end(rates), [rate](const BaudRate &r) { return r.rate == rate; });
    if (found == std::end(rates))
        return false;
    speed = found->speed;
    return true;
}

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
