// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PROCESS_H
#define PROCESS_H

// altlog run as a user runs it: its own process, its descriptors as the
// test sets them, and what it wrote, its status and its system calls read
// back.

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct Finished
{
    int status = -1; // exit status, or -1 when a signal ended the run
    int signal = 0;
    QByteArray out;
    QByteArray err;
    qint64 writes = -1; // write(2) calls it made, once it has ended
};

// How to start altlog. Its standard output is a pipe unless outFd is given,
// and its standard input is /dev/null unless inFd is given. Its standard
// error is a pipe, or with errToOut goes where standard output goes, as
// under 2>&1. SIGPIPE is at its default whatever the test runner has made
// of it, and inChild runs last before exec.
struct Start
{
    int outFd = -1;
    int inFd = -1;
    QByteArrayList env;
    bool errToOut = false;
    std::function<void()> inChild;
};

inline Start outputTo(int fd)
{
    Start start;
    start.outFd = fd;
    return start;
}

class Process
{
public:
    explicit Process(const QByteArrayList &args, const Start &start = {})
    {
        const int outFd = start.outFd;
        const int inFd = start.inFd;
        int outPipe[2] = {-1, -1};
        int errPipe[2];
        if ((outFd < 0 && ::pipe2(outPipe, O_CLOEXEC) != 0) || ::pipe2(errPipe, O_CLOEXEC) != 0)
            qFatal("pipe: %s", strerror(errno));
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(inFd < 0 ? ::open("/dev/null", O_RDONLY) : inFd, 0);
            ::dup2(outFd < 0 ? outPipe[1] : outFd, 1);
            ::dup2(start.errToOut ? 1 : errPipe[1], 2);
            std::signal(SIGPIPE, SIG_DFL);
            for (const QByteArray &var : start.env)
                ::putenv(strdup(var.constData()));
            if (start.inChild)
                start.inChild();
            std::vector<char *> argv {const_cast<char *>(ALTLOG_BINARY)};
            for (const QByteArray &arg : args)
                argv.push_back(const_cast<char *>(arg.constData()));
            argv.push_back(nullptr);
            ::execv(ALTLOG_BINARY, argv.data());
            ::_exit(127);
        }
        if (outFd < 0) {
            ::close(outPipe[1]);
            m_out = outPipe[0];
        }
        ::close(errPipe[1]);
        m_err = errPipe[0];
    }
    ~Process()
    {
        closeOut();
        if (m_err >= 0)
            ::close(m_err);
    }

    // Reads standard output until it holds a newline, for at most timeoutMs.
    QByteArray readLine(int timeoutMs)
    {
        QByteArray line;
        QElapsedTimer timer;
        timer.start();
        while (!line.contains('\n') && timer.elapsed() < timeoutMs) {
            pollfd p {m_out, POLLIN, 0};
            if (::poll(&p, 1, int(timeoutMs - timer.elapsed())) <= 0)
                break;
            char c;
            if (::read(m_out, &c, 1) != 1)
                break;
            line += c;
        }
        return line;
    }

    void closeOut()
    {
        if (m_out >= 0)
            ::close(m_out);
        m_out = -1;
    }

    // True if the process ends within timeoutMs; otherwise it is killed.
    bool endsWithin(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (::waitpid(m_pid, &m_status, WNOHANG) == 0) {
            if (timer.elapsed() > timeoutMs) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &m_status, 0);
                m_reaped = true;
                return false;
            }
            QTest::qSleep(10);
        }
        m_reaped = true;
        return true;
    }

    [[nodiscard]] pid_t pid() const { return m_pid; }

    // A counter of /proc/PID/io, such as "rchar: ", the bytes read so far.
    [[nodiscard]] qint64 ioCounter(const char *name) const
    {
        QFile io(QStringLiteral("/proc/%1/io").arg(m_pid));
        if (!io.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : io.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(int(std::strlen(name))).toLongLong();
        return -1;
    }

    [[nodiscard]] qint64 bytesRead() const { return ioCounter("rchar: "); }

    // True once the process waits in the system call number call
    // (/proc/PID/syscall), within timeoutMs.
    [[nodiscard]] bool waitsIn(long call, int timeoutMs) const
    {
        QElapsedTimer timer;
        timer.start();
        do {
            QFile syscall(QStringLiteral("/proc/%1/syscall").arg(m_pid));
            if (syscall.open(QIODevice::ReadOnly) && syscall.readAll().split(' ').value(0).toLong() == call)
                return true;
            QTest::qSleep(2);
        } while (timer.elapsed() < timeoutMs);
        return false;
    }

    // True once the process has read at least count bytes, within timeoutMs.
    [[nodiscard]] bool readsWithin(qint64 count, int timeoutMs) const
    {
        QElapsedTimer timer;
        timer.start();
        while (bytesRead() < count) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QTest::qSleep(2);
        }
        return true;
    }

    // True once the process sleeps (state S in /proc/PID/stat: blocked in a
    // system call, such as its read), within timeoutMs.
    [[nodiscard]] bool sleepsWithin(int timeoutMs) const
    {
        QElapsedTimer timer;
        timer.start();
        do {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
            if (stat.open(QIODevice::ReadOnly)) {
                const QByteArray fields = stat.readAll();
                if (fields.mid(fields.lastIndexOf(')') + 2, 1) == "S")
                    return true;
            }
            QTest::qSleep(2);
        } while (timer.elapsed() < timeoutMs);
        return false;
    }

    Finished finish()
    {
        Finished f;
        if (m_out >= 0)
            f.out = drain(m_out);
        f.err = drain(m_err);
        if (!m_reaped) {
            // Ended but not yet reaped, its counters can still be read.
            siginfo_t info;
            if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOWAIT) == 0)
                f.writes = ioCounter("syscw: ");
            ::waitpid(m_pid, &m_status, 0);
        }
        const int status = m_status;
        if (WIFEXITED(status))
            f.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            f.signal = WTERMSIG(status);
        return f;
    }

private:
    static QByteArray drain(int fd)
    {
        QByteArray all;
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0)
                all.append(buffer, int(got));
        return all;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    int m_status = 0;
    bool m_reaped = false;
};

inline Finished run(const QByteArrayList &args, const Start &start = {})
{
    return Process(args, start).finish();
}

// altlog's standard output for args, run from the source folder, as a user
// runs it in a shell.
inline QByteArray altlogOutput(const QStringList &args)
{
    QProcess process;
    process.setWorkingDirectory(QStringLiteral(ALTLOG_SOURCE_DIR));
    process.start(QStringLiteral(ALTLOG_BINARY), args);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

#endif
