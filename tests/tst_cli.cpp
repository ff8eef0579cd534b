// SPDX-License-Identifier: GPL-3.0-or-later

// End to end: the built binary, run as a user would run it.

#include "LogGen.h"
#include "Reference.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Starts the built altlog as a child process and compares its output, messages, exit status and
// signal with what a given log and options should give. Except in outputsAsRecorded, which uses
// QProcess, a fork-and-exec helper wires pipes, /dev/null or a test's own descriptors to the
// child. A test starts the child, may feed it, watch it in /proc or signal it, and then collects
// the result. Pseudo-terminals stand for serial lines and keyboards, and preloaded libraries make
// chosen system calls fail. The tests share one temporary folder, filled first by initTestCase, so
// file names in it must not collide.
struct Finished
{
    int status = -1; // exit status, or -1 when a signal ended the run
    int signal = 0;
    QByteArray out;
    QByteArray err;
    // Stays -1 when endsWithin has already reaped the child, because its /proc entry is gone by
    // then, and when this user may not read the counter.
    qint64 writes = -1; // write(2) calls it made, once it has ended
};

// How to start altlog. Its standard output is a pipe unless outFd is given,
// and its standard input is /dev/null unless inFd is given. Its standard
// error is a pipe, or with errToOut goes where standard output goes, as
// under 2>&1. SIGPIPE is at its default whatever the test runner has made
// of it, and inChild runs last before exec.
struct Start
{
    // The descriptors given here stay the caller's: Process copies them into the child with dup2
    // and does not close them. The caller closes its own copy after the start, above all the write
    // end of a pipe it will read to the end.
    int outFd = -1;
    int inFd = -1;
    // Strings of the form NAME=value, added to the environment that the child inherits from the
    // test runner.
    QByteArrayList env;
    bool errToOut = false;
    // Runs in the forked child after its descriptors are in place, so it can undo the setup:
    // closingStandardOutput closes descriptor 1 here, and closedPipe ignores SIGPIPE again.
    std::function<void()> inChild;
};

// A negative fd keeps the default, a pipe that Process reads; liveInputIsReportedAtOnce passes -1
// for that in its pipe rows.
Start outputTo(int fd)
{
    Start start;
    start.outFd = fd;
    return start;
}

// One run of altlog, from the constructor's fork to the reaping of the child. A test must reap it
// through endsWithin or finish, since the destructor closes the pipes and does nothing else.
// endsWithin may come before finish, which then uses the status that endsWithin stored.
class Process
{
public:
    // Forks, sets up descriptors 0 to 2 and the environment in the child, and executes altlog
    // there. The constructor returns without waiting, so altlog may not have opened its log yet:
    // tests wait for a sign such as raw mode, a first line or a FIFO's open before they act on it.
    explicit Process(const QByteArrayList &args, const Start &start = {})
    {
        const int outFd = start.outFd;
        const int inFd = start.inFd;
        int outPipe[2] = {-1, -1};
        int errPipe[2];
        // Close-on-exec keeps the original pipe ends out of altlog; the copies that dup2 makes on
        // 0, 1 and 2 lose the flag and stay open. Without it altlog would also hold the read end
        // of its own output, and closeOut could not break the pipe.
        if ((outFd < 0 && ::pipe2(outPipe, O_CLOEXEC) != 0) || ::pipe2(errPipe, O_CLOEXEC) != 0)
            qFatal("pipe: %s", strerror(errno));
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(inFd < 0 ? ::open("/dev/null", O_RDONLY) : inFd, 0);
            ::dup2(outFd < 0 ? outPipe[1] : outFd, 1);
            ::dup2(start.errToOut ? 1 : errPipe[1], 2);
            // An ignored signal stays ignored across exec, and initTestCase ignores SIGPIPE in the
            // runner. Without this reset altlog would inherit that and meet EPIPE where a user's
            // run is ended by the signal.
            std::signal(SIGPIPE, SIG_DFL);
            // putenv keeps the pointer it is given instead of copying the text, so each variable
            // gets a copy of its own that is left alone until exec.
            for (const QByteArray &var : start.env)
                ::putenv(strdup(var.constData()));
            // Last before exec, so what it sets, such as a resource limit, a new session or an
            // ignored signal, is in force when altlog starts and is not overwritten by the lines
            // above.
            if (start.inChild)
                start.inChild();
            std::vector<char *> argv {const_cast<char *>(ALTLOG_BINARY)};
            for (const QByteArray &arg : args)
                argv.push_back(const_cast<char *>(arg.constData()));
            // execv needs the closing null pointer and returns only if it fails. The child then
            // leaves with status 127 through _exit, which skips the exit handlers and buffers it
            // shares with the test runner.
            argv.push_back(nullptr);
            ::execv(ALTLOG_BINARY, argv.data());
            ::_exit(127);
        }
        // The parent must give up its copies of the write ends: a pipe reports its end only when
        // no writer is left, and drain would otherwise wait for ever after altlog had exited. With
        // a caller's own outFd there is no output pipe, and m_out stays -1.
        if (outFd < 0) {
            ::close(outPipe[1]);
            m_out = outPipe[0];
        }
        ::close(errPipe[1]);
        m_err = errPipe[0];
    }
    ~Process()
    {
        // closeOut leaves m_out at -1, so a pipe that a test has already closed is not closed
        // twice.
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
            // The wait is given what is left of the time, not the full timeout again, so the bytes
            // of one line share a single limit however they trickle in.
            if (::poll(&p, 1, int(timeoutMs - timer.elapsed())) <= 0)
                break;
            // One byte at a time, so nothing past the newline is taken from the pipe: what follows
            // is left for the next readLine or for finish.
            char c;
            if (::read(m_out, &c, 1) != 1)
                break;
            line += c;
        }
        // At a timeout or the end of the output this is the part read so far, without a newline
        // and possibly empty. The loops that gather several lines take an empty result as the sign
        // to stop.
        return line;
    }

    // With its reader gone, altlog's next write to the pipe raises SIGPIPE, or fails with EPIPE
    // where that signal is ignored. closedPipe and terminalIsRestored use it for that.
    void closeOut()
    {
        if (m_out >= 0)
            ::close(m_out);
        // Marks the pipe as closed, so finish does not drain it and the destructor does not close
        // a number that may by then belong to another file.
        m_out = -1;
    }

    // True if the process ends within timeoutMs; otherwise it is killed.
    bool endsWithin(int timeoutMs)
    {
        // Polls with WNOHANG every 10 ms and keeps the exit status in m_status for finish. It does
        // not empty the pipes, so it suits runs whose unread output fits into them: a child
        // blocked on a full pipe would not end and would be killed here.
        QElapsedTimer timer;
        timer.start();
        while (::waitpid(m_pid, &m_status, WNOHANG) == 0) {
            if (timer.elapsed() > timeoutMs) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &m_status, 0);
                // Once waited for, the process number may be given to another process, so finish
                // must not wait on it again. This flag tells it to use m_status as it stands.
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
        // Each call opens the file afresh, so the value is the current one. The name must hold the
        // colon and the space, as in "syscw: ", because the rest of the line is read as the
        // number; -1 means no file or no such line.
        QFile io(QStringLiteral("/proc/%1/io").arg(m_pid));
        if (!io.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : io.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(int(std::strlen(name))).toLongLong();
        return -1;
    }

    // Counts every byte the process has read since its start, the reads of its start-up included.
    // Callers therefore take a value first and wait for a growth, as liveLogIsReportedAtItsEnd
    // does, or wait for a count far beyond a start-up's, as interruptBySource does with 16 MiB.
    [[nodiscard]] qint64 bytesRead() const { return ioCounter("rchar: "); }

    // True once the process waits in the system call number call
    // (/proc/PID/syscall), within timeoutMs.
    [[nodiscard]] bool waitsIn(long call, int timeoutMs) const
    {
        QElapsedTimer timer;
        timer.start();
        do {
            QFile syscall(QStringLiteral("/proc/%1/syscall").arg(m_pid));
            // The first word of the file is the number of the call the process is blocked in. A
            // process that runs shows the word "running" instead, which converts to 0 and so does
            // not match the SYS_openat that interruptAfterLiveLogEnded asks for.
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
        // A counter that cannot be read is -1, less than any count asked for here, so the loop
        // then runs into its timeout and the test fails instead of going on too early.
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
        // Tests use this to know that altlog has dealt with its input and waits for more. The look
        // comes before the check of the time, so even a timeout of 0 looks once.
        QElapsedTimer timer;
        timer.start();
        do {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
            if (stat.open(QIODevice::ReadOnly)) {
                const QByteArray fields = stat.readAll();
                // The command name stands in parentheses and may itself hold spaces or a closing
                // one, so the search is for the last. In "71 (altlog) S 1" the state letter is two
                // characters after it.
                if (fields.mid(fields.lastIndexOf(')') + 2, 1) == "S")
                    return true;
            }
            QTest::qSleep(2);
        } while (timer.elapsed() < timeoutMs);
        return false;
    }

    // Drains the pipes to their end, then reaps the child and sorts its status into an exit code
    // or a signal. The draining comes first because a child blocked on a full pipe could not exit.
    // It has no timeout: a test whose child might not end calls endsWithin before it.
    Finished finish()
    {
        Finished f;
        if (m_out >= 0)
            f.out = drain(m_out);
        f.err = drain(m_err);
        if (!m_reaped) {
            // Ended but not yet reaped, its counters can still be read.
            siginfo_t info;
            // WNOWAIT reports the end of the child and leaves it unreaped, so /proc/PID/io still
            // exists for the count of writes. The waitpid after it removes the child and gives the
            // status; the other way round the counter would be gone.
            if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOWAIT) == 0)
                f.writes = ioCounter("syscw: ");
            ::waitpid(m_pid, &m_status, 0);
        }
        const int status = m_status;
        // A run ended by a signal keeps status at -1, and one that exited keeps signal at 0, so a
        // test that compares either cannot take one end for the other.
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
        // A read broken off by a signal is tried again; 0 is the end of the pipe, and another
        // error ends the loop with what has been gathered.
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

// A pseudo-terminal standing in for a logger on a serial line: the test
// writes to the master, and altlog reads the slave by its path.
struct Pty
{
    // The test's end of the line: bytes written here are what altlog reads from the slave, and
    // closing it is the hang-up. It is -1 before open and after hangUp.
    int master = -1;
    int slave = -1; // kept open here to look at its settings
    QByteArray name;

    Pty() = default;
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
    ~Pty()
    {
        hangUp();
        if (slave >= 0)
            ::close(slave);
    }

    // Opens a pair with the system's default settings, in which the slave is in canonical mode;
    // that is the state from which becomesRaw sees a change. The path goes to altlog as a LOG
    // name.
    bool open()
    {
        char path[128];
        if (::openpty(&master, &slave, path, nullptr, nullptr) != 0)
            return false;
        name = path;
        // Neither end may leak into altlog. If the child held a copy of the master, closing it
        // here would not hang the line up, and the tests that end a run that way would wait in
        // vain. Where altlog is to have the slave as its input, dup2 makes a copy without the
        // flag.
        return ::fcntl(master, F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(slave, F_SETFD, FD_CLOEXEC) == 0;
    }

    // Closing the master is the line hanging up.
    void hangUp()
    {
        // Called by tests and again by the destructor, so a master that is already closed must be
        // passed over.
        if (master >= 0)
            ::close(master);
        master = -1;
    }

    // True once canonical mode is off, within timeoutMs.
    bool becomesRaw(int timeoutMs) const
    {
        // The tests' sign that altlog has opened the line and set it up. Bytes meant to be
        // reported are written after this returns true, since what arrives earlier is dropped, as
        // earlyBytesAreFlushed checks. A timeout of 0 still looks once.
        QElapsedTimer timer;
        timer.start();
        do {
            termios now;
            if (::tcgetattr(slave, &now) == 0 && !(now.c_lflag & ICANON))
                return true;
            QTest::qSleep(5);
        } while (timer.elapsed() < timeoutMs);
        return false;
    }
};

// For runs that end on their own: it waits without a limit and gathers the whole output in memory.
// The temporary Process lives until finish has returned.
Finished run(const QByteArrayList &args, const Start &start = {})
{
    return Process(args, start).finish();
}

// Byte for byte, as the names that are not UTF-8 need.
bool writeFile(const QByteArray &path, const std::string &bytes)
{
    // Truncates an old file of that name, so a row of a data-driven test can write its log again.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The bytes go out in a single write, and a short one counts as a failure instead of being
    // continued.
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    // close stands first in the expression, so the descriptor is given back even when the write
    // failed, and an error that shows only at close also makes the result false.
    return ::close(fd) == 0 && written;
}

// A line that hangs up ends its log one of the two ways that the system
// gives: a read that was waiting fails with EIO, as with cat; one that
// starts after the hang-up reads an end of file. Either way the report
// stands whole.
void checkHangUp(const Finished &f, const QByteArray &name, const QByteArray &report)
{
    // A failed QCOMPARE returns from this helper alone and not from the test that called it, which
    // is why both callers make it their last step.
    QCOMPARE(f.out, report);
    if (f.err.isEmpty()) {
        QCOMPARE(f.status, 0);
    } else {
        QCOMPARE(f.err, "altlog: " + name + ": Input/output error\n");
        QCOMPARE(f.status, 1);
    }
}

QByteArray referenceLine(int hour, int min, int sec, int alt1, int alt2)
{
    ReferenceFormatter reference;
    return QByteArray::fromStdString(reference.line(hour, min, sec, alt1, alt2));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase, and calls a
// test once per row of its _data method. Fixture paths and reports are set in initTestCase and
// only read afterwards, so tests do not depend on each other through them.
class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void statusAndMessages_data();
    void statusAndMessages();
    void help();
    void writeErrorIsFatal_data();
    void writeErrorIsFatal();
    void closedPipe_data();
    void closedPipe();
    void closingStandardOutput_data();
    void closingStandardOutput();
    void nonBlockingDescriptors_data();
    void nonBlockingDescriptors();
    void logIsNeverOurTerminal();
    void terminalBytesPassUnchanged();
    void terminalIsRestored_data();
    void terminalIsRestored();
    void standardInputTerminalIsLeftAlone();
    void terminalWhileRead_data();
    void terminalWhileRead();
    void ignoredHangUpStaysIgnored();
    void earlyBytesAreFlushed();
    void usersOwnTerminalIsLeftAlone_data();
    void usersOwnTerminalIsLeftAlone();
    void liveLogIsReportedAtItsEnd_data();
    void liveLogIsReportedAtItsEnd();
    void withLog_data();
    void withLog();
    void namesWithControlCharacters_data();
    void namesWithControlCharacters();
    void refusedSettings_data();
    void refusedSettings();
    void otherPtyOnStandardInputIsNotOurs();
    void interruptBySource_data();
    void interruptBySource();
    void interruptAfterLiveLogEnded();
    void readErrorAfterData_data();
    void readErrorAfterData();
    void messagesKeepTheirPlace_data();
    void messagesKeepTheirPlace();
    void standardInputAsItStands_data();
    void standardInputAsItStands();
    void namesThatLookLikeOptions();
    void liveInputIsReportedAtOnce_data();
    void liveInputIsReportedAtOnce();
    void pipeReadsLikeFile();
    void writesPerMode_data();
    void writesPerMode();
    void flights_data();
    void flights();
    void flightsAreReportedAsTheyLand();
    void decimalCommaLocale();
    void pastFourGiB();
    void portIsClaimedForOneReader();
    void startWindow_data();
    void startWindow();
    void rankRefusesAPort();
    void outputsAsRecorded_data();
    void outputsAsRecorded();
    void refusedPortNamesItsGroup();

private:
    // Removed with its contents when the test object goes. Test methods put their logs, FIFOs and
    // output files into it side by side, some of them named after the row's tag, so a tag used in
    // that way must be unique and hold no slash.
    QTemporaryDir m_dir;
    QByteArray m_log; // path of a small log with two valid records
    // What altlog must print for m_log in the text format: two lines, since the third record of
    // that file is dropped.
    QByteArray m_report;
    QByteArray m_noRecords; // a record, dropped
    QByteArray m_big;       // 100000 valid records, 2 MB of report
    QByteArray m_bigReport;

    // Not UTF-8, so QDir cannot even name it for removal.
    const char *m_oddName = "flight-\xff\xfe-\xe9.log";

    // Joins bytes, not QStrings, so a name such as m_oddName reaches the system unchanged; a
    // detour through QString would alter bytes that are not valid UTF-8.
    QByteArray path(const char *name) const { return QFile::encodeName(m_dir.path()) + '/' + name; }
};

void TestCli::initTestCase()
{
    // Writes the logs that many tests share, along with the report each should give. It must
    // finish before a _data method runs, because rows copy these paths and reports by value.
    QVERIFY(m_dir.isValid());
    m_log = path("flight.log");
    QVERIFY(writeFile(
        m_log, loggen::entry(12, 30, 15, 129, 10) + loggen::entry(1, 0, 0, 191, 0) + loggen::entry(9, 0, 0, 0, 0)));
    // The record in the middle, with 191 as its first altitude byte, is the dropped one, so the
    // report has the lines for 12:30:15 and 9:00:00 only. Their order also gives the summary its
    // one step back in time.
    m_report = referenceLine(12, 30, 15, 129, 10) + referenceLine(9, 0, 0, 0, 0);

    // A reader that goes away must fail a test, not end it.
    std::signal(SIGPIPE, SIG_IGN);

    m_noRecords = path("dropped.log");
    // One dropped record and a run of sync bytes with no record after it. The summary must still
    // call the log complete with 0 bytes skipped, and the text report is empty.
    QVERIFY(writeFile(m_noRecords, loggen::entry(1, 0, 0, 191, 0) + loggen::syncRun(4)));

    m_big = path("big.log");
    std::string log;
    // Record i is stamped i seconds after midnight: 3661 gives 1:01:01. The hours wrap at 24, so
    // the last, 99999, is 3:46:39. Each record gives one line, which makes the number of lines
    // known to writesPerMode.
    for (int i = 0; i < 100000; ++i)
        log += loggen::entry(i / 3600 % 24, i / 60 % 60, i % 60, 129, 10);
    QVERIFY(writeFile(m_big, log));
    m_bigReport = QByteArray::fromStdString(referenceReport(log));
}

void TestCli::cleanupTestCase()
{
    ::unlink(path(m_oddName).constData());
}

void TestCli::statusAndMessages_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArray missing = path("missing.log");
    const QByteArray dir = QFile::encodeName(m_dir.path());
    const QByteArray oddName = path(m_oddName);
    // Written here because the rows below name it. Only the unlink in cleanupTestCase can remove
    // it again.
    QVERIFY(writeFile(oddName, loggen::entry(12, 30, 15, 129, 10)));
    const QByteArray noRecords = m_noRecords;

    const QByteArray tryHelp = "Try 'altlog --help' for more information.\n";
    // The rows for --help compare with what the binary itself prints, so they check where and when
    // the text appears. What it says is checked by help().
    const QByteArray help = run({"--help"}).out;
    QVERIFY(help.startsWith("usage: "));

    QTest::newRow("no LOG: usage error, not a silent success")
        << QByteArrayList {} << 2 << QByteArray() << "altlog: no LOG given\n" + tryHelp;
    QTest::newRow("options but no LOG: usage error")
        << QByteArrayList {"-s", "--format=csv"} << 2 << QByteArray() << "altlog: no LOG given\n" + tryHelp;
    QTest::newRow("--version prints the project's version")
        << QByteArrayList {"--version"} << 0 << QByteArray("altlog " ALTLOG_VERSION "\n") << QByteArray();
    QTest::newRow("--version after a LOG: printed, the LOG not read")
        << QByteArrayList {missing, "--version"} << 0 << QByteArray("altlog " ALTLOG_VERSION "\n") << QByteArray();
    // Neither the missing file nor the unknown option may leave a message: the help is printed,
    // with exit status 0, as soon as it is asked for.
    QTest::newRow("--help anywhere: printed before any LOG is opened")
        << QByteArrayList {missing, "-s", "--help", "--bogus"} << 0 << help << QByteArray();
    QTest::newRow("unique abbreviation of a long option") << QByteArrayList {"--he"} << 0 << help << QByteArray();
    QTest::newRow("unknown long option: named as given, exit 2, nothing on stdout") << QByteArrayList {
        m_log, "--bogus=1"} << 2 << QByteArray() << "altlog: unrecognized option '--bogus=1'\n" + tryHelp;
    QTest::newRow("unknown short option")
        << QByteArrayList {"-x", m_log} << 2 << QByteArray() << "altlog: invalid option -- 'x'\n" + tryHelp;
    // The invalid letter is named alone, not with its cluster. This row has it before a valid
    // letter and the next row after one, and both give the same message.
    QTest::newRow("unknown short option inside a cluster after a long option") << QByteArrayList {
        "--summary", "-xs", m_log} << 2 << QByteArray() << "altlog: invalid option -- 'x'\n" + tryHelp;
    QTest::newRow("unknown short option at the end of a cluster") << QByteArrayList {
        "--summary", "-sx", m_log} << 2 << QByteArray() << "altlog: invalid option -- 'x'\n" + tryHelp;
    QTest::newRow("unknown format: the formats are listed") << QByteArrayList {
        "-f", "xml", m_log} << 2 << QByteArray() << "altlog: unknown format 'xml' (text, csv, json)\n" + tryHelp;
    QTest::newRow("format names are exact: no abbreviation, no case folding") << QByteArrayList {
        "--format=CSV", m_log} << 2 << QByteArray() << "altlog: unknown format 'CSV' (text, csv, json)\n" + tryHelp;
    QTest::newRow("--format without its value") << QByteArrayList {m_log, "--format"} << 2 << QByteArray()
                                                << "altlog: option '--format' requires an argument\n" + tryHelp;
    QTest::newRow("-f without its value") << QByteArrayList {m_log, "-f"} << 2 << QByteArray()
                                          << "altlog: option requires an argument -- 'f'\n" + tryHelp;
    // The option was typed as --summ, and the message must give the completed name --summary
    // instead of what was typed.
    QTest::newRow("a value given to an option that takes none: its full name") << QByteArrayList {
        "--summ=yes", m_log} << 2 << QByteArray() << "altlog: option '--summary' doesn't allow an argument\n" + tryHelp;
    QTest::newRow("a speed the system does not know") << QByteArrayList {"--baud=12345", m_log} << 2 << QByteArray()
                                                      << "altlog: unsupported speed '12345'\n" + tryHelp;
    QTest::newRow("a speed that is not a number") << QByteArrayList {"-b", "9600baud", m_log} << 2 << QByteArray()
                                                  << "altlog: unsupported speed '9600baud'\n" + tryHelp;
    QTest::newRow("a speed with a suffix: the digit check") << QByteArrayList {
        "-b", "9600x", m_log} << 2 << QByteArray() << "altlog: unsupported speed '9600x'\n" + tryHelp;
    QTest::newRow("a speed with a sign: the digit check") << QByteArrayList {"--baud=+9600", m_log} << 2 << QByteArray()
                                                          << "altlog: unsupported speed '+9600'\n" + tryHelp;
    QTest::newRow("--baud on a LOG that is not a terminal changes nothing")
        << QByteArrayList {"--baud=9600", m_log} << 0 << m_report << QByteArray();
    QTest::newRow("the last --format wins")
        << QByteArrayList {"-f", "json", m_log, "--fo=text"} << 0 << m_report << QByteArray();
    QTest::newRow("missing log: the system's reason")
        << QByteArrayList {missing} << 1 << QByteArray() << "altlog: " + missing + ": No such file or directory\n";
    QTest::newRow("a directory is not a log")
        << QByteArrayList {dir} << 1 << QByteArray() << "altlog: " + dir + ": Is a directory\n";
    // The file opens, but reading starts at address 0, which is not mapped in the process, so the
    // first read fails with EIO. This reaches the read error without a faulty disk.
    QTest::newRow("read error after a successful open") << QByteArrayList {"/proc/self/mem"} << 1 << QByteArray()
                                                        << QByteArray("altlog: /proc/self/mem: Input/output error\n");
    QTest::newRow("name that is not UTF-8 opens byte for byte")
        << QByteArrayList {oddName} << 0 << referenceLine(12, 30, 15, 129, 10) << QByteArray();
    QTest::newRow("name that is not UTF-8 is reported byte for byte") << QByteArrayList {
        missing + "\xff"} << 1 << QByteArray() << "altlog: " + missing + "\xff: No such file or directory\n";
    QTest::newRow("several logs: every one reported, in order")
        << QByteArrayList {m_log, oddName, m_log} << 0 << m_report + referenceLine(12, 30, 15, 129, 10) + m_report
        << QByteArray();
    QTest::newRow("a failed log in the middle: the others still print, exit 1") << QByteArrayList {
        m_log, missing, m_log} << 1 << m_report + m_report << "altlog: " + missing + ": No such file or directory\n";
    {
        // Together these two would hold a record across the seam.
        const std::string whole = loggen::entry(10, 0, 0, 128, 0);
        // The first 6 bytes of the 10:00:00 record end this file and the rest of it opens the
        // next. If the scanner kept its state between logs, a line for 10:00:00 would stand
        // between the two lines of m_report.
        const QByteArray head = path("head.log");
        const QByteArray tail = path("tail.log");
        QVERIFY(writeFile(head, loggen::entry(12, 30, 15, 129, 10) + whole.substr(0, 6)));
        QVERIFY(writeFile(tail, whole.substr(6) + loggen::entry(9, 0, 0, 0, 0)));
        QTest::newRow("each log is scanned on its own: no record runs from one into the next")
            << QByteArrayList {head, tail} << 0 << m_report << QByteArray();
    }
    // The header is printed before the first log is opened, so it stands even though the run then
    // has nothing but an error to report.
    QTest::newRow("csv: one header for the run, even when no log can be read") << QByteArrayList {"--format=csv",
        missing} << 1 << QByteArray("hours,altitude\n") << "altlog: " + missing + ": No such file or directory\n";
    QTest::newRow("csv over several logs: one header, then every row")
        << QByteArrayList {"-fcsv", m_log, m_log} << 0
        << QByteArray(
               "hours,altitude\n12.50416667,7.400\n9.00000000,-819.200\n12.50416667,7.400\n9.00000000,-819.200\n")
        << QByteArray();
    // The times go from 12.504 h to 9.0 h, which is the one step back, and the extremes are the
    // two altitudes 7.4 and -819.2. In the log without a valid record the times and altitudes are
    // dashes, while the counts still stand. The failed log leaves no block and no extra blank
    // line.
    QTest::newRow("summary: a block per readable log, none for the failed one, blank line between")
        << QByteArrayList {"-s", m_log, missing, noRecords} << 1
        << m_log
            + "\n"
              "  records         2 valid, 1 dropped, complete\n"
              "  skipped bytes   0\n"
              "  time            first 12.50416667 h, last 9.00000000 h, 1 step back\n"
              "  first altitude    7.400\n"
              "  lowest         -819.200 at 9.00000000 h\n"
              "  highest           7.400 at 12.50416667 h\n"
              "\n"
            + noRecords
            + "\n"
              "  records         0 valid, 1 dropped, complete\n"
              "  skipped bytes   0\n"
              "  time            -, 0 steps back\n"
              "  first altitude        -\n"
              "  lowest                -\n"
              "  highest               -\n"
        << "altlog: " + missing + ": No such file or directory\n";
    QTest::newRow("summary in csv: the header, then a row per log")
        << QByteArrayList {m_log, "--summary", "-f", "csv"} << 0
        << "log,records,dropped,cut,skipped_bytes,first_hours,last_hours,steps_back,first_altitude,min_altitude,"
           "min_altitude_hours,max_altitude,max_altitude_hours\n"
            + m_log + ",2,1,0,0,12.50416667,9.00000000,1,7.400,-819.200,9.00000000,7.400,12.50416667\n"
        << QByteArray();
    QTest::newRow("--summary and --flights together: a usage error") << QByteArrayList {
        "-s", "-F", m_log} << 2 << QByteArray() << "altlog: --summary and --flights cannot be combined\n" + tryHelp;
    QTest::newRow("a height is checked even without --flights")
        << QByteArrayList {"--above=.5", m_log} << 2 << QByteArray() << "altlog: invalid height '.5'\n" + tryHelp;
    QTest::newRow("--spike: the same check") << QByteArrayList {"--spike=1222.3", m_log} << 2 << QByteArray()
                                             << "altlog: invalid height '1222.3'\n" + tryHelp;
    QTest::newRow("--above without its value") << QByteArrayList {m_log, "--above"} << 2 << QByteArray()
                                               << "altlog: option '--above' requires an argument\n" + tryHelp;
    QTest::newRow("a good height without --flights changes nothing")
        << QByteArrayList {"--above=2.5", "--spike=10", m_log} << 0 << m_report << QByteArray();
    QTest::newRow("--s fits --summary and --spike")
        << QByteArrayList {"--s", m_log} << 2 << QByteArray() << "altlog: option '--s' is ambiguous\n" + tryHelp;
    QTest::newRow("--f fits --format and --flights")
        << QByteArrayList {"--f=csv", m_log} << 2 << QByteArray() << "altlog: option '--f' is ambiguous\n" + tryHelp;
    // A maximum is a plain decimal number of seconds from 1 to 86400. 0 and 86401 lie just
    // outside, and the others have a sign, a point, a unit, a hexadecimal prefix or nothing at
    // all. The two rows after the loop check that both ends of the range are accepted.
    for (const char *bad : {"0", "3.5", "+180", "180s", "86401", "", "-1", "0x10", "999999"})
        QTest::addRow("invalid maximum '%s': usage error", bad)
            << QByteArrayList {QByteArray("--max=") + bad, m_log} << 2 << QByteArray()
            << QByteArray("altlog: invalid maximum '") + bad + "'\nTry 'altlog --help' for more information.\n";
    QTest::newRow("the largest maximum, a day")
        << QByteArrayList {"--max=86400", m_log} << 0 << m_report << QByteArray();
    QTest::newRow("the smallest maximum, a second")
        << QByteArrayList {"--max=1", m_log} << 0 << m_report << QByteArray();
    QTest::newRow("no valid record is still success")
        << QByteArrayList {noRecords} << 0 << QByteArray() << QByteArray();
    // 0 and 601 are refused as out of range, and the rest because a launch window takes digits
    // only and cannot be empty.
    for (const char *bad : {"0", "601", "+20", "20s", ""})
        QTest::addRow("invalid launch window '%s': usage error", bad) << QByteArrayList {QByteArray("--launch=") + bad,
            m_log} << 2 << QByteArray() << QByteArray("altlog: invalid launch window '") + bad + "'\n" + tryHelp;
    // Minutes and seconds need two digits below 60, and the hour may go to 255, so 256:00:00 is
    // refused here while the next row accepts 255:59:59. The message must name the option, since
    // --from and --to share the check.
    for (const char *bad : {"10:00", "0:60:00", "0:00:60", "256:00:00", "1:2:03", "1:02:3", "-1:00:00", "1000:00:00"})
        QTest::addRow("invalid clock time '%s': usage error naming the option", bad)
            << QByteArrayList {QByteArray("--to=") + bad, m_log} << 2 << QByteArray()
            << QByteArray("altlog: invalid time '") + bad + "' for --to (H:MM:SS, hours 0 to 255)\n" + tryHelp;
    QTest::newRow("the latest clock time, hour 255, changes nothing without --flights")
        << QByteArrayList {"--from=255:59:59", m_log} << 0 << m_report << QByteArray();
    QTest::newRow("--rank without --max says why")
        << QByteArrayList {"--rank", m_log} << 2 << QByteArray()
        << "altlog: --rank needs --max: a fly-off ranks by the height at the round's maximum\n" + tryHelp;
    // The row exists only for an ordinary user, whom mode 0 keeps from opening the file.
    if (geteuid() != 0) { // root reads whatever the permissions say
        const QByteArray locked = path("locked.log");
        QVERIFY(writeFile(locked, loggen::entry(1, 0, 0, 128, 0)));
        QVERIFY(::chmod(locked.constData(), 0) == 0);
        QTest::newRow("no permission") << QByteArrayList {locked} << 1 << QByteArray()
                                       << "altlog: " + locked + ": Permission denied\n";
    }
}

void TestCli::statusAndMessages()
{
    QFETCH(QByteArrayList, args);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    // Standard error is compared first, so a failing row shows the message altlog gave and not
    // merely a wrong exit status.
    const Finished f = run(args);
    QCOMPARE(f.err, err);
    QCOMPARE(f.out, out);
    QCOMPARE(f.status, status);
}

void TestCli::help()
{
    const Finished f = run({"--help"});
    QCOMPARE(f.status, 0);
    QCOMPARE(f.err, QByteArray());
    QVERIFY(f.out.startsWith("usage: altlog [OPTION]... LOG...\n"));
    // Looks for the words a reader needs and not for the full text, so the help may be reworded as
    // long as these stay.
    for (const char *part : {"decimal hours", "altitude", "--format=FORMAT", "csv", "json", "--summary",
             "standard input", "--flights", "--above=HEIGHT", "--spike=HEIGHT", "Exit status", "Example"})
        QVERIFY2(f.out.contains(part), part);
}

void TestCli::writeErrorIsFatal_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<int>("fileSizeLimit"); // output to a regular file that takes this many bytes; 0: /dev/full
    QTest::addColumn<bool>("live");         // the log comes on standard input, which stays open
    QTest::addColumn<QByteArray>("err");

    const QByteArray noSpace = "altlog: write error: No space left on device\n";
    const QByteArray tooLarge = "altlog: write error: File too large\n";
    QTest::newRow("report") << QByteArrayList {m_log} << 0 << false << noSpace;
    QTest::newRow("summary") << QByteArrayList {"-s", m_log} << 0 << false << noSpace;
    // Standard output fails when the first summary is flushed, before the second log is opened. A
    // message about missing.log would show that the run had gone on.
    QTest::newRow("a failed flush before the next log stops the run: no message for a later log")
        << QByteArrayList {"-s", m_log, path("missing.log"), m_log} << 0 << false << noSpace;
    QTest::newRow("--help") << QByteArrayList {"--help"} << 0 << false << noSpace;
    QTest::newRow("--version") << QByteArrayList {"--version"} << 0 << false << noSpace;
    QTest::newRow("input still open: the run stops at once rather than read on")
        << QByteArrayList {"-"} << 0 << true << noSpace;
    // The whole report goes out in the last write, which the limit cuts
    // short: the rest must be retried to meet the error, not taken as done.
    QTest::newRow("a short last write is continued to its error, not taken as done")
        << QByteArrayList {m_log} << 30 << false << tooLarge;
    // Past the output buffer: the write that makes room for the next line
    // fails, and the run stops there.
    QTest::newRow("block writes into a file that fills up: the flush that makes room fails")
        << QByteArrayList {m_big} << 200000 << false << tooLarge;
}

void TestCli::writeErrorIsFatal()
{
    QFETCH(QByteArrayList, args);
    QFETCH(int, fileSizeLimit);
    QFETCH(bool, live);
    QFETCH(QByteArray, err);

    const QByteArray outPath = path("limited.out");
    Start start;
    // /dev/full refuses every write with ENOSPC at once. The limited regular file takes some bytes
    // first, which is what the short-write rows need.
    start.outFd = fileSizeLimit > 0 ? ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)
                                    : ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    QVERIFY(start.outFd >= 0);
    if (fileSizeLimit > 0) {
        start.inChild = [fileSizeLimit] {
            // A write that crosses the limit is cut short at it, and the next one fails with
            // EFBIG. With 30 bytes the file holds the first 30 bytes of the report, and altlog
            // must try the rest to learn of the error.
            const rlimit size {rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &size);
            // The default action of SIGXFSZ would end altlog at the limit. Ignored, and inherited
            // so through exec, it leaves the write to fail with EFBIG, which altlog must then
            // report.
            std::signal(SIGXFSZ, SIG_IGN);
        };
    }
    int in[2] = {-1, -1};
    if (live) {
        QVERIFY(::pipe2(in, O_CLOEXEC) == 0);
        start.inFd = in[0];
    }
    Process p(args, start);
    ::close(start.outFd);
    // The test gives up its copy of the read end and sends one record. The write end stays open
    // until the child has ended, so an end of input cannot be the reason why it stopped.
    if (live) {
        ::close(in[0]);
        const std::string record = loggen::entry(12, 30, 15, 129, 10);
        QCOMPARE(::write(in[1], record.data(), record.size()), ssize_t(record.size()));
    }
    const bool ended = p.endsWithin(10000);
    if (live)
        ::close(in[1]);
    QVERIFY2(ended, "altlog went on after its output failed");
    const Finished f = p.finish();
    QCOMPARE(f.err, err);
    QCOMPARE(f.status, 1);
    if (fileSizeLimit > 0) {
        QFile written(QFile::decodeName(outPath));
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The rows with a limit use either the small log or the big one, and the file must hold
        // the matching report up to the limit: nothing lost before the error and nothing out of
        // order.
        const QByteArray &report = args.first() == m_log ? m_report : m_bigReport;
        QCOMPARE(written.readAll(), report.left(fileSizeLimit));
    }
}

void TestCli::closedPipe_data()
{
    QTest::addColumn<bool>("ignored");
    QTest::newRow("SIGPIPE at its default: the run ends quietly, as other filters do") << false;
    QTest::newRow("SIGPIPE ignored by the parent: a write error, as with cat") << true;
}

void TestCli::closedPipe()
{
    QFETCH(bool, ignored);
    Start start;
    if (ignored)
        start.inChild = [] { std::signal(SIGPIPE, SIG_IGN); };
    Process p({m_big}, start);
    // Once the first line is here altlog is in the middle of its output. The 2 MB report is far
    // more than a pipe holds, so it still has lines to write when the reader goes away.
    QCOMPARE(p.readLine(10000), referenceLine(0, 0, 0, 129, 10));
    p.closeOut();
    const Finished f = p.finish();
    if (ignored) {
        QCOMPARE(f.err, QByteArray("altlog: write error: Broken pipe\n"));
        QCOMPARE(f.status, 1);
    } else {
        // Quiet means no message at all, with the signal itself as the end of the run. A shell or
        // a parent process can then tell it from an error.
        QCOMPARE(f.err, QByteArray());
        QCOMPARE(f.signal, SIGPIPE);
    }
}

void TestCli::closingStandardOutput_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<bool>("neverOpen"); // else open, but its close fails with EIO
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<int>("status");

    const QByteArray ioError = "altlog: write error: Input/output error\n";
    QTest::newRow("a deferred error shows at close: reported, never a quiet short file")
        << QByteArrayList {m_log} << false << m_report << ioError << 1;
    QTest::newRow("--version: checked at close too")
        << QByteArrayList {"--version"} << false << QByteArray("altlog " ALTLOG_VERSION "\n") << ioError << 1;
    // altlog has no line to print for this log, so a standard output that was closed from the
    // start is no failure. The next row has lines to print, and there it is one.
    QTest::newRow("never open and never written: no error")
        << QByteArrayList {m_noRecords} << true << QByteArray() << QByteArray() << 0;
    QTest::newRow("never open, but lines to write: a write error")
        << QByteArrayList {m_log} << true << QByteArray() << QByteArray("altlog: write error: Bad file descriptor\n")
        << 1;
}

void TestCli::closingStandardOutput()
{
    QFETCH(QByteArrayList, args);
    QFETCH(bool, neverOpen);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(int, status);

    Start start;
    if (neverOpen) {
        // Runs after dup2 has filled descriptor 1, so altlog really starts with its standard
        // output closed.
        start.inChild = [] { ::close(1); };
    } else {
        // The sanitizer runtime would otherwise refuse to start behind a
        // preloaded library.
        start.env = {"LD_PRELOAD=" ALTLOG_FAILCLOSE, "ALTLOG_TEST_CLOSE_ERRNO=" + QByteArray::number(EIO),
            "ASAN_OPTIONS=verify_asan_link_order=0"};
    }
    // In the rows with the failing close the report has already arrived whole in the pipe, so out
    // is complete while the status is 1.
    const Finished f = run(args, start);
    QCOMPARE(f.err, err);
    QCOMPARE(f.out, out);
    QCOMPARE(f.status, status);
}

void TestCli::nonBlockingDescriptors_data()
{
    QTest::addColumn<bool>("input");
    QTest::newRow("standard output left non-blocking: waits for the reader") << false;
    QTest::newRow("- left non-blocking: waits for the writer") << true;
}

// Whoever started altlog may have set O_NONBLOCK on the descriptions it
// shares with it; the report must come out whole all the same.
void TestCli::nonBlockingDescriptors()
{
    QFETCH(bool, input);
    const std::string log = loggen::mixed(20000, 5);
    const QByteArray report = QByteArray::fromStdString(referenceReport(log));
    // A check on the test itself: with a report that fitted into the pipe, no write would meet a
    // full one and the row for standard output would prove nothing.
    QVERIFY(report.size() > 4 * 65536); // more than a pipe holds

    QByteArray got;
    Finished f;
    if (input) {
        int in[2];
        QVERIFY(::pipe2(in, O_CLOEXEC) == 0);
        // O_NONBLOCK belongs to the open file description, which the child shares through dup2, so
        // altlog's reads get EAGAIN when the pipe is empty. The write end is a description of its
        // own, and the test's writes go on blocking.
        QVERIFY(::fcntl(in[0], F_SETFL, O_NONBLOCK) == 0);
        const QByteArray outPath = path("nonblocking.out");
        Start start;
        start.inFd = in[0];
        // A file takes the report at once. With a pipe altlog could wait for the test to read
        // while the test waits for altlog to take more input.
        start.outFd = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY(start.outFd >= 0);
        Process p({"-"}, start);
        ::close(in[0]);
        ::close(start.outFd);
        // Pauses between pieces, so that altlog finds the pipe empty.
        for (std::size_t at = 0; at < log.size(); at += 4000) {
            const std::size_t size = std::min<std::size_t>(4000, log.size() - at);
            QCOMPARE(::write(in[1], log.data() + at, size), ssize_t(size));
            QTest::qSleep(2);
        }
        ::close(in[1]);
        f = p.finish();
        QFile written(QFile::decodeName(outPath));
        QVERIFY(written.open(QIODevice::ReadOnly));
        got = written.readAll();
    } else {
        const QByteArray file = path("nonblocking.log");
        QVERIFY(writeFile(file, log));
        int out[2];
        QVERIFY(::pipe2(out, O_CLOEXEC) == 0);
        QVERIFY(::fcntl(out[1], F_SETFL, O_NONBLOCK) == 0);
        // Here the write end is the non-blocking one, and the test reads from the other, which
        // still blocks. Its loop ends at the end of the pipe, which comes only because the test
        // closes its own copy of out[1] straight away.
        Process p({file}, outputTo(out[1]));
        ::close(out[1]);
        QTest::qSleep(300); // the pipe fills, and altlog's writes meet EAGAIN
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
            got.append(buffer, int(n));
        ::close(out[0]);
        f = p.finish();
    }
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.status, 0);
    QCOMPARE(got, report);
}

// A session leader that opens a terminal without O_NOCTTY acquires it as
// its controlling terminal, and with it the terminal's signals.
void TestCli::logIsNeverOurTerminal()
{
    Pty pty;
    QVERIFY(pty.open());
    Start start;
    // After setsid the child leads a new session that has no controlling terminal, the one state
    // in which opening a terminal can make it the controlling one.
    start.inChild = [] { ::setsid(); };
    Process p({pty.name}, start);
    QVERIFY(pty.becomesRaw(10000));
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(pty.master, record.data(), record.size()), ssize_t(record.size()));
    // Once the line is out, altlog has the terminal open and waits on it.
    QCOMPARE(p.readLine(10000), referenceLine(12, 30, 15, 129, 10));

    QFile stat(QStringLiteral("/proc/%1/stat").arg(p.pid()));
    QVERIFY(stat.open(QIODevice::ReadOnly));
    const QByteArray fields = stat.readAll();
    // After the command name, which may hold anything: state, ppid, pgrp,
    // session, then the controlling terminal (field 7), 0 for none.
    const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
    pty.hangUp();
    QVERIFY(p.endsWithin(10000));
    p.finish();
    // The first element is field 3, the state, so element 4 is field 7, the controlling terminal.
    // The file was read while altlog was still alive; the checks come after the hang-up so that a
    // failure here leaves no child behind.
    QVERIFY(after.size() > 4);
    QCOMPARE(after.at(4), QByteArray("0"));
}

// Bytes that a terminal in cooked mode changes, holds back or acts on, in
// every field: interrupt, end of file, line feed, carriage return, stop and
// start, erase, kill, and more, with 0xFF inside records too.
void TestCli::terminalBytesPassUnchanged()
{
    const unsigned char special[]
        = {0x03, 0x04, 0x0A, 0x0D, 0x0F, 0x11, 0x12, 0x13, 0x15, 0x16, 0x17, 0x1A, 0x1C, 0x7F, 0xFF};
    const std::size_t count = sizeof special;
    std::string log;
    // 45 records, with each field stepping through the table from its own offset, so the bytes
    // meet in changing neighbourhoods. alt2 moves on every second record and reaches 0x7F at
    // records 26 and 27 and 0xFF at 28 and 29.
    for (std::size_t i = 0; i < 3 * count; ++i) {
        loggen::Fields f;
        f.alt1 = special[i % (count - 1)]; // 0xFF would lengthen the sync run
        f.alt2 = special[(i / 2) % count]; // 0x7F and 0xFF: dropped
        f.count1 = special[(i + 1) % count];
        f.count2 = special[(i + 2) % count];
        f.hour = special[(i + 3) % count];
        f.min = special[(i + 4) % count];
        f.sec = special[(i + 5) % count];
        f.flag = special[(i + 6) % count];
        f.crc = special[(i + 7) % count];
        log += loggen::syncRun() + loggen::record(f);
    }
    const QByteArray file = path("special.log");
    QVERIFY(writeFile(file, log));
    // The same bytes read from a regular file, where no terminal can alter them, are the measure
    // for what must come through the line. The next check makes sure that more than 15 lines are
    // being compared.
    const QByteArray report = run({file}).out;
    QVERIFY(report.count('\n') > int(count));

    Pty pty;
    QVERIFY(pty.open());
    Process p({"--baud=9600", pty.name});
    QVERIFY(pty.becomesRaw(10000));
    termios now;
    QVERIFY(::tcgetattr(pty.slave, &now) == 0);
    QCOMPARE(now.c_lflag & (ICANON | ECHO), tcflag_t(0));
    QCOMPARE(now.c_iflag & (ICRNL | IXON), tcflag_t(0));
    QCOMPARE(::cfgetispeed(&now), speed_t(B9600));
    QCOMPARE(::cfgetospeed(&now), speed_t(B9600));

    // In pieces, no newline at the end: every line must come while the
    // master stays open.
    for (std::size_t at = 0; at < log.size(); at += 50) {
        // 50 bytes at a time, so records are split between writes and altlog has to join them.
        const std::size_t size = std::min<std::size_t>(50, log.size() - at);
        QCOMPARE(::write(pty.master, log.data() + at, size), ssize_t(size));
    }
    QByteArray seen;
    // Stops when as many lines have come as the file gave, because the line is still open and an
    // end of output will not come. An empty result is a timeout and leaves the comparison below to
    // fail.
    while (seen.count('\n') < report.count('\n')) {
        const QByteArray line = p.readLine(10000);
        if (line.isEmpty())
            break;
        seen += line;
    }
    QCOMPARE(seen, report);

    // The logger unplugged: the run ends, and nothing more is written.
    pty.hangUp();
    QVERIFY(p.endsWithin(5000));
    // The report is already in seen, so nothing may be left in the pipe, and what remains to check
    // is the way the run ended.
    checkHangUp(p.finish(), pty.name, QByteArray());
}

void TestCli::terminalIsRestored_data()
{
    QTest::addColumn<int>("signal"); // 0: the run ends by a write error
    QTest::newRow("SIGINT: Ctrl-C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGQUIT: Ctrl-\\, no core") << int(SIGQUIT);
    QTest::newRow("SIGUSR1") << int(SIGUSR1);
    QTest::newRow("SIGALRM") << int(SIGALRM);
    QTest::newRow("SIGUSR2") << int(SIGUSR2);
    QTest::newRow("SIGXCPU: out of CPU time, no core") << int(SIGXCPU);
    QTest::newRow("SIGXFSZ: past the file size limit, no core") << int(SIGXFSZ);
    QTest::newRow("SIGVTALRM") << int(SIGVTALRM);
    QTest::newRow("SIGPROF") << int(SIGPROF);
    QTest::newRow("a closed pipe: SIGPIPE, as in altlog TTY | head -1") << int(SIGPIPE);
    QTest::newRow("a write error") << 0;
}

// However the run ends, the terminal is left byte for byte as it was found,
// speed included, and a signal still ends altlog as that signal.
void TestCli::terminalIsRestored()
{
    QFETCH(int, signal);
    Pty pty;
    QVERIFY(pty.open());
    termios before;
    std::memset(&before, 0, sizeof before); // padding compares too
    QVERIFY(::tcgetattr(pty.slave, &before) == 0);
    // The line must start at another speed than the one asked for, or the comparison at the end
    // could not tell a restored speed from one that was left at 115200.
    QVERIFY(::cfgetispeed(&before) != B115200);

    Start start;
    if (signal == 0)
        start.outFd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    // A core dump would take long and litter the folder.
    start.inChild = [] {
        const rlimit none {0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    };
    Process p({"--baud=115200", pty.name}, start);
    if (start.outFd >= 0)
        ::close(start.outFd);
    // The settings have been changed by now, so there is something to restore. A signal sent
    // earlier could end altlog before it had touched the line, and the test would pass without
    // checking a thing.
    QVERIFY(pty.becomesRaw(10000));
    if (signal == 0 || signal == SIGPIPE) {
        // A record's line goes to a full disk, or to a reader that is gone.
        if (signal == SIGPIPE)
            p.closeOut();
        const std::string record = loggen::entry(12, 30, 15, 129, 10);
        QCOMPARE(::write(pty.master, record.data(), record.size()), ssize_t(record.size()));
    } else {
        QVERIFY(::kill(p.pid(), signal) == 0);
    }
    QVERIFY(p.endsWithin(10000));
    const Finished f = p.finish();
    if (signal != 0) {
        // The signal must be the cause of death, not an exit status such as 130, so a shell sees
        // the same end as with a program that does not catch it.
        QCOMPARE(f.signal, signal);
    } else {
        QCOMPARE(f.err, QByteArray("altlog: write error: No space left on device\n"));
        QCOMPARE(f.status, 1);
    }
    termios after;
    std::memset(&after, 0, sizeof after);
    QVERIFY(::tcgetattr(pty.slave, &after) == 0);
    // Compares the structures whole, speeds and control characters included. Both were cleared
    // first, so the bytes that tcgetattr does not fill are equal.
    QVERIFY(std::memcmp(&before, &after, sizeof before) == 0);
}

// "-" is the user's own input, even on a terminal: never made raw.
void TestCli::standardInputTerminalIsLeftAlone()
{
    Pty pty;
    QVERIFY(pty.open());
    Start start;
    start.inFd = pty.slave;
    Process p({"--baud=9600", "-"}, start);
    // Half a second in which altlog could have changed the mode and did not. The speed is looked
    // at apart from that, because --baud could be applied without raw mode.
    QVERIFY(!pty.becomesRaw(500));
    termios now;
    QVERIFY(::tcgetattr(pty.slave, &now) == 0);
    QVERIFY(::cfgetospeed(&now) != B9600);
    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    QCOMPARE(p.finish().signal, SIGTERM);
}

void TestCli::terminalWhileRead_data()
{
    QTest::addColumn<QByteArray>("rate");
    QTest::addColumn<int>("speed");
    QTest::newRow("the slowest speed") << QByteArray("50") << int(B50);
    QTest::newRow("115200, beside 230400 in the table") << QByteArray("115200") << int(B115200);
    QTest::newRow("the fastest speed") << QByteArray("4000000") << int(B4000000);
}

// Every setting that raw mode changes, found the other way: each must be
// as a logger needs it while altlog reads, and as found afterwards.
void TestCli::terminalWhileRead()
{
    QFETCH(QByteArray, rate);
    QFETCH(int, speed);
    Pty pty;
    QVERIFY(pty.open());
    termios cooked;
    QVERIFY(::tcgetattr(pty.slave, &cooked) == 0);
    // Turns on what would spoil a logger's bytes: flow control by stop and start bytes, changes of
    // line ends and the loss of the eighth bit. The lines below add line editing, echo, signal
    // keys, 7 bits with parity, hardware flow control and the need for a carrier.
    cooked.c_iflag |= IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP;
    cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    // The size is a field of several bits, so it is cleared before CS7 goes in; or-ing CS7 onto
    // CS8 would leave 8 bits.
    cooked.c_cflag = (cooked.c_cflag & ~tcflag_t(CSIZE | CLOCAL)) | CS7 | PARENB | CRTSCTS;
    QVERIFY(::tcsetattr(pty.slave, TCSANOW, &cooked) == 0);
    termios before;
    std::memset(&before, 0, sizeof before);
    // tcsetattr succeeds if it could make even one of the changes, so the settings are read back.
    // They are also what the line must return to at the end.
    QVERIFY(::tcgetattr(pty.slave, &before) == 0);
    QVERIFY2((before.c_cflag & (CRTSCTS | CLOCAL)) == CRTSCTS, "a pty that keeps crtscts -clocal");

    Process p({"--baud=" + rate, pty.name});
    QVERIFY(pty.becomesRaw(10000));
    termios now;
    QVERIFY(::tcgetattr(pty.slave, &now) == 0);
    QCOMPARE(now.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), tcflag_t(0));
    QCOMPARE(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
    // Within this mask exactly two settings may be on: 8 data bits, and CLOCAL, which makes the
    // line usable without a carrier signal.
    QCOMPARE(now.c_cflag & (CSIZE | PARENB | CRTSCTS | CLOCAL), tcflag_t(CS8 | CLOCAL));
    QCOMPARE(int(::cfgetispeed(&now)), speed);
    QCOMPARE(int(::cfgetospeed(&now)), speed);

    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    QCOMPARE(p.finish().signal, SIGTERM);
    termios after;
    std::memset(&after, 0, sizeof after);
    QVERIFY(::tcgetattr(pty.slave, &after) == 0);
    QVERIFY(std::memcmp(&before, &after, sizeof before) == 0);
}

// nohup: a hang-up that the parent ignores must not end the run, nor be
// caught to restore the line and die.
void TestCli::ignoredHangUpStaysIgnored()
{
    Pty pty;
    QVERIFY(pty.open());
    Start start;
    start.inChild = [] { std::signal(SIGHUP, SIG_IGN); };
    Process p({pty.name}, start);
    QVERIFY(pty.becomesRaw(10000));
    QVERIFY(::kill(p.pid(), SIGHUP) == 0);
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(pty.master, record.data(), record.size()), ssize_t(record.size()));
    // The record was sent after the hang-up signal, so its line shows that altlog outlived it and
    // still reads. SIGTERM then ends the run, which shows that only the ignored signal was left
    // alone.
    QCOMPARE(p.readLine(10000), referenceLine(12, 30, 15, 129, 10));
    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    QCOMPARE(p.finish().signal, SIGTERM);
}

// What arrived before the line was raw was read in cooked mode: it is
// dropped, and the first line is that of the first record sent after.
void TestCli::earlyBytesAreFlushed()
{
    Pty pty;
    QVERIFY(pty.open());
    // No byte that cooked mode acts on: no end of line, interrupt or erase.
    loggen::Fields early;
    early.hour = 11;
    early.min = 20;
    early.sec = 30;
    early.alt1 = 130;
    early.alt2 = 20;
    early.count1 = early.count2 = early.flag = early.crc = 0x20;
    const std::string before = loggen::syncRun() + loggen::record(early);
    // Goes into the line before altlog is started, so it waits there when the line is opened. Were
    // it kept, the first line read below would be that of 11:20:30.
    QCOMPARE(::write(pty.master, before.data(), before.size()), ssize_t(before.size()));

    Process p({pty.name});
    QVERIFY(pty.becomesRaw(10000));
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(pty.master, record.data(), record.size()), ssize_t(record.size()));
    QCOMPARE(p.readLine(10000), referenceLine(12, 30, 15, 129, 10));
    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    // readLine has taken the one expected line, and nothing else may follow it, neither the early
    // record nor a part of it.
    QCOMPARE(p.finish().out, QByteArray());
}

void TestCli::usersOwnTerminalIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<bool>("controlling");
    QTest::newRow("/dev/tty, the controlling terminal") << QByteArray("/dev/tty") << true;
    QTest::newRow("/dev/stdin, the device of standard input") << QByteArray("/dev/stdin") << false;
    QTest::newRow("-, standard input") << QByteArray("-") << false;
}

// The keyboard named as a LOG keeps its settings, so that Ctrl-C and Ctrl-D
// still work.
void TestCli::usersOwnTerminalIsLeftAlone()
{
    QFETCH(QByteArray, log);
    QFETCH(bool, controlling);
    Pty pty;
    QVERIFY(pty.open());
    termios before;
    std::memset(&before, 0, sizeof before);
    QVERIFY(::tcgetattr(pty.slave, &before) == 0);
    Start start;
    const int slave = pty.slave;
    if (controlling) {
        // A new session has no controlling terminal, and TIOCSCTTY gives it this one; altlog then
        // reaches the pty by the name /dev/tty. The order matters, since only a session leader
        // without a terminal can take one. The slave's descriptor closes at exec, but the terminal
        // stays the session's.
        start.inChild = [slave] {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
        };
    } else {
        start.inFd = slave;
    }
    // A speed is asked for as well, so that a changed speed would show in the comparison of the
    // settings below.
    Process p({"--baud=9600", log}, start);
    // Waiting on the line, in its cooked mode.
    QVERIFY(p.sleepsWithin(10000));
    QVERIFY(!pty.becomesRaw(200));
    termios now;
    std::memset(&now, 0, sizeof now);
    QVERIFY(::tcgetattr(pty.slave, &now) == 0);
    QVERIFY(std::memcmp(&before, &now, sizeof before) == 0);
    // Nor claimed: another program may still open it and lock it, which a
    // claim on the user's own terminal would refuse (exclusive mode refuses
    // every open but root's).
    const int other = ::open(pty.name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    QVERIFY2(other >= 0, std::strerror(errno));
    QVERIFY2(::flock(other, LOCK_EX | LOCK_NB) == 0, std::strerror(errno));
    ::close(other);
    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    const Finished f = p.finish();
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.signal, SIGTERM);
}

void TestCli::liveLogIsReportedAtItsEnd_data()
{
    QTest::addColumn<bool>("pty");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<bool>("interrupt");
    // Three nested loops give 8 rows. The tag of a row also becomes the name of its FIFO, which is
    // why it spells out all three choices.
    for (const bool pty : {true, false})
        for (const char *mode : {"--summary", "--flights"})
            for (const bool interrupt : {true, false})
                QTest::addRow("%s, %s, ended by %s", pty ? "a pty" : "a FIFO", mode, interrupt ? "Ctrl-C" : "a hang-up")
                    << pty << QByteArray(mode) << interrupt;
}

// A live session, ended by Ctrl-C or by the other end going away, still
// gives its summary or its flights, the one in the air included.
void TestCli::liveLogIsReportedAtItsEnd()
{
    QFETCH(bool, pty);
    QFETCH(QByteArray, mode);
    QFETCH(bool, interrupt);

    // On the ground at 0.0, then in the air at 100.0, still flying.
    const std::string log = loggen::entry(10, 0, 0, 128, 0) + loggen::entry(10, 0, 10, 128, 0)
        + loggen::entry(10, 0, 20, 143, 40) + loggen::entry(10, 0, 30, 143, 40);
    // Used in the pty rows alone. In the FIFO rows it stays unopened, and its destructor has
    // nothing to close.
    Pty line;
    QByteArray name = path(QTest::currentDataTag());
    int writer = -1;
    std::unique_ptr<Process> p;
    if (pty) {
        QVERIFY(line.open());
        name = line.name;
        p = std::make_unique<Process>(QByteArrayList {mode, name});
        QVERIFY(line.becomesRaw(10000));
        writer = line.master;
    } else {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        p = std::make_unique<Process>(QByteArrayList {mode, name});
        // Opening a FIFO for writing waits until someone opens it for reading, so altlog has to be
        // started before this. The return of open also shows that altlog has reached the log.
        writer = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        QVERIFY(writer >= 0);
    }
    // Taken after altlog has opened the log, to keep the bytes it read while starting out of the
    // count.
    const qint64 before = p->bytesRead();
    QCOMPARE(::write(writer, log.data(), log.size()), ssize_t(log.size()));
    // Every byte read, and altlog waiting for more.
    QVERIFY(p->readsWithin(before + qint64(log.size()), 10000));
    // Having read the bytes is not yet having used them. Once the process sleeps again it has
    // scanned them and waits for more, so the signal or the hang-up cannot overtake the four
    // records.
    QVERIFY(p->sleepsWithin(10000));
    if (interrupt)
        QVERIFY(::kill(p->pid(), SIGINT) == 0);
    else if (pty)
        line.hangUp();
    else
        ::close(writer);
    QVERIFY(p->endsWithin(10000));
    const Finished f = p->finish();
    if (!pty && interrupt)
        ::close(writer);

    // The flight runs from 10:00:20, 10.00555556 h, to the last record at 10:00:30, which makes
    // 0:10. Its longest possible duration is a dash and landed is no, because no record on the
    // ground follows.
    const QByteArray report = mode == "--summary" ? name
            + "\n"
              "  records         4 valid, 0 dropped, complete\n"
              "  skipped bytes   0\n"
              "  time            first 10.00000000 h, last 10.00833333 h, 0 steps back\n"
              "  first altitude    0.000\n"
              "  lowest            0.000 at 10.00000000 h\n"
              "  highest         100.000 at 10.00555556 h\n"
                                                  : name
            + "\n"
              "  flight        start          end  duration   at most  max height           at    ground  landed\n"
              "       1  10.00555556  10.00833333      0:10         -     100.000  10.00555556     0.000  no\n"
              "  1 flight, 0 spikes\n";
    QCOMPARE(f.out, report);
    if (interrupt) {
        QCOMPARE(f.err, QByteArray());
        // The report comes out first and the run still ends as SIGINT, so a calling script sees
        // the interrupt.
        QCOMPARE(f.signal, SIGINT);
    } else if (pty) {
        checkHangUp(f, name, report);
    } else {
        QCOMPARE(f.err, QByteArray());
        QCOMPARE(f.status, 0);
    }
}

void TestCli::withLog_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("out");

    // The comma in the name forces the quotes in csv. Text and json show the same name without
    // them, as other rows check.
    const QByteArray comma = path("a,b.log");
    QVERIFY(writeFile(comma, loggen::entry(12, 30, 15, 129, 10)));
    QTest::newRow("text: PATH: before each line, as grep -H; standard input as -")
        << QByteArrayList {"-H", m_log, "-"}
        << m_log + ":" + referenceLine(12, 30, 15, 129, 10) + m_log + ":" + referenceLine(9, 0, 0, 0, 0)
            + "-:" + referenceLine(12, 30, 15, 129, 10) + "-:" + referenceLine(9, 0, 0, 0, 0);
    QTest::newRow("csv: a first column log, quoted where a comma would split it")
        << QByteArrayList {"--with-log", "-f", "csv", m_log, comma}
        << "log,hours,altitude\n" + m_log + ",12.50416667,7.400\n" + m_log + ",9.00000000,-819.200\n\"" + comma
            + "\",12.50416667,7.400\n";
    QTest::newRow("json: a log key first, standard input as -")
        << QByteArrayList {"-H", "-f", "json", "-"}
        << QByteArray("{\"log\":\"-\",\"hours\":12.50416667,\"altitude\":7.400}\n"
                      "{\"log\":\"-\",\"hours\":9.00000000,\"altitude\":-819.200}\n");
    QTest::newRow("json: escaped as QJsonDocument escapes") << QByteArrayList {
        "-H", "-f", "json", comma} << "{\"log\":\"" + comma + "\",\"hours\":12.50416667,\"altitude\":7.400}\n";
    // A summary names its log already, so the expected output is the one altlog gives for the same
    // arguments without -H.
    QTest::newRow("with --summary it changes nothing")
        << QByteArrayList {"-H", "-s", "-f", "csv", comma} << run({"-s", "-f", "csv", comma}).out;
}

void TestCli::withLog()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, out);
    // Standard input is the log with two records.
    Start start;
    // Opened anew for each row, at offset 0, as altlog reads it to the end and the offset is
    // shared with the test's descriptor.
    start.inFd = ::open(m_log.constData(), O_RDONLY | O_CLOEXEC);
    const Finished f = run(args, start);
    ::close(start.inFd);
    QCOMPARE(f.err, QByteArray());
    if (args.contains("-") && args.contains("json"))
        QCOMPARE(f.out,
            QByteArray("{\"log\":\"-\",\"hours\":12.50416667,\"altitude\":7.400}\n"
                       "{\"log\":\"-\",\"hours\":9.00000000,\"altitude\":-819.200}\n"));
    else
        QCOMPARE(f.out, out);
    QCOMPARE(f.status, 0);
}

void TestCli::namesWithControlCharacters_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("shown");
    // The form is that of the shell's quoting: ordinary stretches in single quotes, each control
    // byte in a piece of its own inside $'...', and a quote as '\''. Pasted into such a shell, it
    // gives the name back.
    QTest::newRow("a newline, a tab and a carriage return stand as such")
        << QByteArray("nope\n\t\r.log") << QByteArray("'nope'$'\\n'$'\\t'$'\\r''.log'");
    QTest::newRow("escape, in octal: it would move the cursor")
        << QByteArray("\x1b[2Jx.log") << QByteArray("$'\\033''[2Jx.log'");
    // 0x1f is 31, or 037 in octal, and 0x7f in the next row is 127, or 177. The space above the
    // one and the tilde below the other are shown as they are.
    QTest::newRow("0x1f, the last control byte below the space, in octal")
        << QByteArray("a\x1f.log") << QByteArray("'a'$'\\037''.log'");
    QTest::newRow("delete, and a quote beside it") << QByteArray("it's\x7f") << QByteArray("'it'\\''s'$'\\177'");
    QTest::newRow("a name with no control byte is shown as it is")
        << QByteArray("it's \xff.log") << QByteArray("it's \xff.log");
}

// A name must not break a message or a text layout over lines, nor move
// the cursor.
void TestCli::namesWithControlCharacters()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, shown);
    // Run in the folder, so that the name is the whole path.
    const QByteArray dir = QFile::encodeName(m_dir.path());
    Start here;
    // The child alone changes its folder, and the test stays where it is. 126 would tell a failed
    // chdir from the 127 of a failed exec.
    here.inChild = [dir] {
        if (::chdir(dir.constData()) != 0)
            ::_exit(126);
    };
    // Must run before the file is written below, so that the name leads to the system's message.
    // The same name then exists for the text layouts.
    const Finished missing = run({name}, here);
    QCOMPARE(missing.err, "altlog: " + shown + ": No such file or directory\n");

    const QByteArray file = dir + '/' + name;
    QVERIFY(writeFile(file, loggen::entry(12, 30, 15, 129, 10)));
    const Finished summary = run({"-s", name}, here);
    QVERIFY2(summary.out.startsWith(shown + "\n  records "), summary.out.constData());
    QCOMPARE(run({"-F", name}, here).out, shown + "\n  0 flights, 0 spikes\n");
    QCOMPARE(run({"-H", name}, here).out, shown + ":" + referenceLine(12, 30, 15, 129, 10));
    // csv and json keep their own quoting.
    QVERIFY(run({"-H", "-f", "csv", name}, here).out.contains(name));
    ::unlink(file.constData());
}

void TestCli::refusedSettings_data()
{
    QTest::addColumn<QByteArray>("refuse");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("a speed the device does not take") << QByteArray("speed") << QByteArray("speed 9600 not accepted");
    QTest::newRow("a device that stays cooked") << QByteArray("raw") << QByteArray("raw mode not accepted");
    QTest::newRow("a device that keeps hardware flow control: it would never deliver a byte")
        << QByteArray("crtscts") << QByteArray("raw mode not accepted");
}

// A device that takes some settings and not others is named with what it
// refused, not with an errno that no call returned; it is not read, and is
// left as found.
void TestCli::refusedSettings()
{
    QFETCH(QByteArray, refuse);
    QFETCH(QByteArray, reason);
    Pty pty;
    QVERIFY(pty.open());
    termios before;
    std::memset(&before, 0, sizeof before);
    QVERIFY(::tcgetattr(pty.slave, &before) == 0);
    Start start;
    // The shim comes before the sanitizer runtime in an ASan build.
    start.env
        = {"LD_PRELOAD=" ALTLOG_REFUSETTY, "ALTLOG_TEST_REFUSE=" + refuse, "ASAN_OPTIONS=verify_asan_link_order=0"};
    // The refused line comes first and an ordinary log second. The report of the second shows that
    // the run goes on, and the exit status 1 shows that the refusal is not forgotten.
    Process p({"--baud=9600", pty.name, m_log}, start);
    // A line taken as raw would be read until it hangs up.
    QVERIFY2(p.endsWithin(10000), "the refused line was read, not skipped");
    const Finished f = p.finish();
    QCOMPARE(f.err, "altlog: " + pty.name + ": " + reason + "\n");
    QCOMPARE(f.out, m_report);
    QCOMPARE(f.status, 1);
    termios after;
    std::memset(&after, 0, sizeof after);
    QVERIFY(::tcgetattr(pty.slave, &after) == 0);
    // What the device did accept before the refusal has to be undone too, so the settings are
    // compared whole.
    QVERIFY(std::memcmp(&before, &after, sizeof before) == 0);
}

// A logger behind socat is a pty; that the user's own terminal is a pty too
// makes it no less a logger's line.
void TestCli::otherPtyOnStandardInputIsNotOurs()
{
    Pty keyboard;
    QVERIFY(keyboard.open());
    Pty logger;
    QVERIFY(logger.open());
    Start start;
    start.inFd = keyboard.slave;
    Process p({logger.name}, start);
    QVERIFY(logger.becomesRaw(10000));
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(logger.master, record.data(), record.size()), ssize_t(record.size()));
    QCOMPARE(p.readLine(10000), referenceLine(12, 30, 15, 129, 10));
    // One look is enough: the record's line is out, so altlog has finished setting up its
    // terminals and reads from the logger.
    QVERIFY(!keyboard.becomesRaw(0));
    QVERIFY(::kill(p.pid(), SIGTERM) == 0);
    QVERIFY(p.endsWithin(10000));
    QCOMPARE(p.finish().signal, SIGTERM);
}

void TestCli::interruptBySource_data()
{
    QTest::addColumn<QByteArray>("log"); // empty: a large sparse file
    QTest::addColumn<bool>("reported");
    QTest::newRow("/dev/zero, always ready: ends within a block, its summary out") << QByteArray("/dev/zero") << true;
    QTest::newRow("a large regular file: ends at once, as SIGINT always does, no summary") << QByteArray() << false;
}

// Ctrl-C ends a live log as its end would, even when the source never
// makes altlog wait; a regular file is no live log, and SIGINT acts as usual.
void TestCli::interruptBySource()
{
    QFETCH(QByteArray, log);
    QFETCH(bool, reported);
    if (log.isEmpty()) {
        // 64 GiB of holes: minutes to read, no room on the disk.
        log = path("holes.log");
        const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        // The cast comes before the shift: 64 shifted by 30 is 2 to the 36th, which an int does
        // not hold. ftruncate only sets the length, so no blocks are written.
        QVERIFY(::ftruncate(fd, off_t(64) << 30) == 0);
        ::close(fd);
    }
    Process p({"--summary", log});
    // Well into the log, and still reading.
    QVERIFY(p.readsWithin(qint64(16) << 20, 10000));
    QVERIFY(::kill(p.pid(), SIGINT) == 0);
    QVERIFY(p.endsWithin(5000));
    const Finished f = p.finish();
    QCOMPARE(f.signal, SIGINT);
    QCOMPARE(f.err, QByteArray());
    // The number of skipped bytes depends on when the signal arrived, so the comparison stops just
    // before it.
    if (reported)
        QVERIFY2(f.out.startsWith(log + "\n  records         0 valid, 0 dropped, complete\n  skipped bytes   "),
            f.out.constData());
    else
        QCOMPARE(f.out, QByteArray());
    if (log != "/dev/zero")
        ::unlink(log.constData());
}

// Once a live log has ended, Ctrl-C acts again at once: here while altlog
// waits in open for the next FIFO's writer.
void TestCli::interruptAfterLiveLogEnded()
{
    const QByteArray first = path("first.fifo");
    const QByteArray second = path("second.fifo");
    QVERIFY(::mkfifo(first.constData(), 0600) == 0);
    QVERIFY(::mkfifo(second.constData(), 0600) == 0);
    // altlog opens the first FIFO and gets to the second only when the first has ended. Nobody
    // opens the second for writing, so its open blocks for as long as the test needs.
    Process p({first, second});
    const int writer = ::open(first.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(writer, record.data(), record.size()), ssize_t(record.size()));
    QCOMPARE(p.readLine(10000), referenceLine(12, 30, 15, 129, 10));
    ::close(writer);
    // The line of the first log has been read and its writer closed, so the open in which altlog
    // waits now can only be that of the second FIFO.
    QVERIFY(p.waitsIn(SYS_openat, 10000));
    QVERIFY(::kill(p.pid(), SIGINT) == 0);
    QVERIFY(p.endsWithin(5000));
    QCOMPARE(p.finish().signal, SIGINT);
    ::unlink(first.constData());
    ::unlink(second.constData());
}

void TestCli::readErrorAfterData_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::newRow("--summary: the summary of what was read, then the message") << QByteArray("--summary");
    QTest::newRow("--flights: the flights and their count line, then the message") << QByteArray("--flights");
}

// A read that fails after the log gave bytes still reports what it gave.
void TestCli::readErrorAfterData()
{
    QFETCH(QByteArray, mode);
    const QByteArray log = path("fails.log");
    QFile sample(QStringLiteral(ALTLOG_SOURCE_DIR "/examples/flight.log"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QByteArray bytes = sample.readAll();
    // The shim is to fail the read after the data. If the sample took two reads, the failure could
    // fall between them, and the output would be a part of the report.
    QVERIFY(bytes.size() < 65536); // one read takes it whole
    QVERIFY(writeFile(log, bytes.toStdString()));
    const Finished whole = run({mode, log});
    QCOMPARE(whole.status, 0);
    // A check on the sample: a run without the shim must give a real summary or a flight, or two
    // empty outputs could agree below.
    QVERIFY(whole.out.contains(mode == "--summary" ? "681 valid" : "1 flight, 1 spike"));

    Start start;
    // The shim gets the path of the log it is to fail, so altlog's reads of other files, such as
    // those at its start, go through.
    start.env = {"LD_PRELOAD=" ALTLOG_FAILREAD, "ALTLOG_TEST_FAILREAD=" + log, "ASAN_OPTIONS=verify_asan_link_order=0"};
    const Finished f = run({mode, log}, start);
    QCOMPARE(f.out, whole.out);
    QCOMPARE(f.err, "altlog: " + log + ": Input/output error\n");
    QCOMPARE(f.status, 1);
}

void TestCli::messagesKeepTheirPlace_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("merged");

    const QByteArray missing = path("missing.log");
    const QByteArray noFile = "altlog: " + missing + ": No such file or directory\n";
    // Five logs, three good and two failing, one of them at its open and one at its first read.
    // Each message has to stand between the reports of its neighbours.
    const QByteArray mixed = m_report + noFile + m_report + "altlog: /proc/self/mem: Input/output error\n" + m_report;
    const QByteArrayList logs = {m_log, missing, m_log, "/proc/self/mem", m_log};
    QTest::newRow("output to a pipe") << false << logs << mixed;
    QTest::newRow("output to a file: held lines go out before the message") << true << logs << mixed;
    QTest::newRow("csv into a file: the header goes out before the first open")
        << true << QByteArrayList {"-f", "csv", missing} << "hours,altitude\n" + noFile;
    QTest::newRow("summary into a file: the block goes out before the next open")
        << true << QByteArrayList {"-s", m_log, missing} << run({"-s", m_log}).out + noFile;
}

// Under 2>&1 the message stands where the failed log would have printed.
void TestCli::messagesKeepTheirPlace()
{
    QFETCH(bool, toFile);
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, merged);
    const QByteArray outPath = path("merged.out");
    int fds[2] = {-1, -1};
    if (toFile)
        fds[1] = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    else
        QVERIFY(::pipe2(fds, O_CLOEXEC) == 0);
    QVERIFY(fds[1] >= 0);

    Start start;
    start.outFd = fds[1];
    // Both outputs share one open file description and with it one offset, so in a file too the
    // bytes lie in the order of the writes. Lines still held in altlog's buffer when a message is
    // written would show after it.
    start.errToOut = true;
    Process p(args, start);
    ::close(fds[1]);
    QByteArray seen;
    if (toFile) {
        // The file is read only when the run has ended. In the pipe branch it is the other way
        // round: the pipe is emptied to its end first, so that altlog cannot block on it.
        QCOMPARE(p.finish().status, 1);
        QFile written(QFile::decodeName(outPath));
        QVERIFY(written.open(QIODevice::ReadOnly));
        seen = written.readAll();
    } else {
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
            seen.append(buffer, int(got));
        ::close(fds[0]);
        QCOMPARE(p.finish().status, 1);
    }
    QCOMPARE(seen, merged);
}

void TestCli::standardInputAsItStands_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("out");

    QTest::newRow("a pipe") << "pipe" << QByteArrayList {"-"} << m_report;
    QTest::newRow("a socket, where /dev/stdin cannot be opened") << "socket" << QByteArrayList {"-"} << m_report;
    QTest::newRow("a regular file: read from where the caller left it, not from byte 0")
        << "file" << QByteArrayList {"-"} << m_report;
    // The first "-" reads to the end of the input and the second finds nothing, so the report
    // appears once and no error follows. The "--" between them ends the options and is no log
    // itself.
    QTest::newRow("named twice: read twice, the second time at its end")
        << "file" << QByteArrayList {"-", "--", "-"} << m_report;
    QTest::newRow("between files, in its turn")
        << "pipe" << QByteArrayList {m_log, "-", m_log} << m_report + m_report + m_report;
}

void TestCli::standardInputAsItStands()
{
    QFETCH(QString, source);
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, out);

    QFile logFile(QFile::decodeName(m_log));
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QByteArray log = logFile.readAll();
    int in = -1;
    if (source == QLatin1String("file")) {
        // A record ahead of the offset, which must not be reported.
        const QByteArray at = path("offset.log");
        const std::string before = loggen::entry(1, 2, 3, 128, 0);
        QVERIFY(writeFile(at, before + log.toStdString()));
        in = ::open(at.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(in >= 0);
        // The offset belongs to the description that the child shares, so altlog starts at the
        // record of 12:30:15. One that opened the file again, or sought to its start, would report
        // 1:02:03 as well.
        QCOMPARE(::lseek(in, off_t(before.size()), SEEK_SET), off_t(before.size()));
    } else {
        int ends[2];
        if (source == QLatin1String("socket"))
            QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
        else
            QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
        // Small enough for the kernel's buffer: written whole before the run.
        QCOMPARE(::write(ends[1], log.constData(), size_t(log.size())), ssize_t(log.size()));
        ::close(ends[1]);
        in = ends[0];
    }
    Start start;
    start.inFd = in;
    const Finished f = run(args, start);
    ::close(in);
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.out, out);
    QCOMPARE(f.status, 0);
}

// A log whose name starts with '-' is reached with "--" or "./".
void TestCli::namesThatLookLikeOptions()
{
    const QByteArray previous = QDir::currentPath().toUtf8();
    // The names must reach altlog bare, without a folder before them, so the test itself moves
    // into the folder and the child inherits it.
    QVERIFY(::chdir(QFile::encodeName(m_dir.path()).constData()) == 0);
    const bool written
        = writeFile("-x", loggen::entry(12, 30, 15, 129, 10)) && writeFile("-", loggen::entry(9, 0, 0, 0, 0));
    const Finished afterDashes = run({"--", "-x"});
    const Finished dotSlash = run({"./-"});
    const Finished asOption = run({"-x"});
    // The results are stored and the folder is put back before the first comparison, because a
    // failed one leaves the method at once and later tests would start in the wrong place.
    QVERIFY(::chdir(previous.constData()) == 0);

    QVERIFY(written);
    QCOMPARE(afterDashes.out, referenceLine(12, 30, 15, 129, 10));
    QCOMPARE(afterDashes.status, 0);
    QCOMPARE(dotSlash.out, referenceLine(9, 0, 0, 0, 0));
    QCOMPARE(dotSlash.status, 0);
    QCOMPARE(asOption.status, 2);
    QCOMPARE(asOption.out, QByteArray());
}

void TestCli::liveInputIsReportedAtOnce_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("output to a pipe: line by line") << false << QByteArray("text");
    QTest::newRow("output to a file: written out before waiting for input") << true << QByteArray("text");
    QTest::newRow("csv to a pipe: header and line at once") << false << QByteArray("csv");
    QTest::newRow("csv to a file: written out before waiting for input") << true << QByteArray("csv");
}

// A logger feeding a FIFO: the first record's line must come out while the
// tool waits for the rest, not when the log ends.
void TestCli::liveInputIsReportedAtOnce()
{
    QFETCH(bool, toFile);
    QFETCH(QByteArray, format);
    const QByteArray fifo = path(QTest::currentDataTag());
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    const QByteArray outPath = path("live.out");
    // -1 leaves outputTo with the default pipe, so one call below serves both kinds of row.
    const int outFd = toFile ? ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    const bool csv = format == "csv";
    const QByteArray firstLine
        = csv ? QByteArray("hours,altitude\n12.50416667,7.400\n") : referenceLine(12, 30, 15, 129, 10);
    const QByteArray report = csv ? firstLine + "9.00000000,-819.200\n" : m_report;

    // Started before the FIFO is opened for writing, since that open waits for altlog to open the
    // reading end.
    Process p({"--format", format, fifo}, outputTo(outFd));
    const int writer = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    const std::string second = loggen::entry(9, 0, 0, 0, 0);
    // The first part ends inside the second record.
    const std::string first = loggen::entry(12, 30, 15, 129, 10) + second.substr(0, 4);
    QCOMPARE(::write(writer, first.data(), first.size()), ssize_t(first.size()));

    QByteArray seen;
    if (toFile) {
        QFile written(QFile::decodeName(outPath));
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The macro evaluates the expression again until it matches or 10 seconds are over. Each
        // time the file is read in full and set back to its start, so growth since the last look
        // is seen.
        QTRY_COMPARE_WITH_TIMEOUT((seen = written.readAll(), written.seek(0), seen), firstLine, 10000);
    } else {
        while (seen.count('\n') < firstLine.count('\n')) {
            const QByteArray line = p.readLine(10000);
            QVERIFY2(!line.isEmpty(), seen.constData());
            seen += line;
        }
        QCOMPARE(seen, firstLine);
    }

    const std::string rest = second.substr(4);
    QCOMPARE(::write(writer, rest.data(), rest.size()), ssize_t(rest.size()));
    ::close(writer);
    const Finished f = p.finish();
    QCOMPARE(f.status, 0);
    if (toFile) {
        ::close(outFd);
        QFile written(QFile::decodeName(outPath));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), report);
    } else {
        // What readLine took before the log ended and what finish drained afterwards must add up
        // to the report, with no line missing or printed twice.
        QCOMPARE(seen + f.out, report);
    }
}

void TestCli::writesPerMode_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::newRow("into a file: a write per 128 KiB block") << true;
    QTest::newRow("into a pipe: a write per line, for a live reader") << false;
}

// Counted by the system: 100,000 lines into a file are a few block writes,
// and into a pipe one write a line.
void TestCli::writesPerMode()
{
    QFETCH(bool, toFile);
    Start start;
    if (toFile)
        start.outFd = ::open(path("blocks.out").constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Process p({m_big}, start);
    if (toFile)
        ::close(start.outFd);
    // Called without endsWithin before it, because only an unreaped child still has its counters.
    const Finished f = p.finish();
    QCOMPARE(f.status, 0);
    const qint64 lines = m_bigReport.count('\n');
    // The kernel shows a finished child's counters to root alone.
    if (f.writes < 0)
        QSKIP("/proc/PID/io of a finished child is not readable for this user");
    QVERIFY(f.writes > 0);
    if (toFile) {
        // 2 MB in 128 KiB blocks: 16, and a few to spare.
        QVERIFY2(f.writes <= 20, QByteArray::number(f.writes).constData());
    } else {
        QCOMPARE(f.out, m_bigReport);
        // Exactly one write for each of the 100,000 lines. A header, an empty write or a line
        // split over two would change the count.
        QCOMPARE(f.writes, lines);
    }
}

void TestCli::flights_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("out");

    // The sample's one flight, its corrupt record a spike, not a landing.
    const QByteArray sample = "examples/flight.log";
    // 10.93111111 h less 10.23222222 h is 0.69888889 h, or 2516 s, shown as 41:56. The greatest
    // height is over the ground: 395.0 - 37.7 = 357.3.
    const QByteArray table = "examples/flight.log\n"
                             "  flight        start          end  duration   at most  max height           at    "
                             "ground  landed\n"
                             "       1  10.23222222  10.93111111     41:56     42:04     357.300  10.57555556    "
                             "37.700  yes\n"
                             "  1 flight, 1 spike\n";
    QTest::newRow("text: the sample's table") << QByteArrayList {"-F", sample} << table;
    QTest::newRow("text: a log with no flight has no header, and a blank line parts the logs")
        << QByteArrayList {"--flights", sample, m_log} << table + "\n" + m_log + "\n  0 flights, 0 spikes\n";
    QTest::newRow("csv: the header once, a row per flight")
        << QByteArrayList {"-F", "-f", "csv", sample, m_log}
        << QByteArray("log,flight,start_hours,end_hours,duration,duration_max,landed,ground,max_altitude,"
                      "max_altitude_hours,max_height,records,spikes\n"
                      "examples/flight.log,1,10.23222222,10.93111111,2516,2524,1,37.700,395.000,10.57555556,357.300,"
                      "620,1\n");
    // The keys are in alphabetical order, and numbers are written short, 37.7 and 395, where csv
    // has 37.700 and 395.000.
    QTest::newRow("json: one object a flight, keys in order")
        << QByteArrayList {"-F", "-f", "json", sample}
        << QByteArray("{\"duration\":2516,\"duration_max\":2524,\"end_hours\":10.93111111,\"flight\":1,"
                      "\"ground\":37.7,\"landed\":1,\"log\":\"examples/flight.log\",\"max_altitude\":395,"
                      "\"max_altitude_hours\":10.57555556,\"max_height\":357.3,\"records\":620,\"spikes\":1,"
                      "\"start_hours\":10.23222222}\n");
    // The flight reaches 357.3 over the ground and so stays below 400. The spike is still counted,
    // as it is a matter of the records and not of a flight.
    QTest::newRow("--above above the flight: no flight")
        << QByteArrayList {"-F", "--above=400", sample} << QByteArray("examples/flight.log\n  0 flights, 1 spike\n");

    // A round at the sample: seen aloft 41:56 (2516 s), at most 42:04 (2524 s).
    const QByteArray maxHeader = "  flight        start          end  duration   at most  max height           at    "
                                 "ground  landed   maxed   height at max\n";
    const QByteArray maxRow = "       1  10.23222222  10.93111111     41:56     42:04     357.300  10.57555556    "
                              "37.700     yes";
    // The flight was certainly in the air for 2516 s and for no more than 2524 s. A maximum of
    // 2400 is below both, so it was reached; 2520 lies between them and is unknown; 2600 is above
    // both and was not. A height at the maximum is given only in the first case.
    QTest::newRow("--max=2400, text: maxed, its height at the max, and the count of maxes")
        << QByteArrayList {"-F", "--max=2400", sample}
        << "examples/flight.log\n" + maxHeader + maxRow + "     yes          82.600\n  1 flight, 1 spike, 1 max\n";
    QTest::newRow("--max=2520, text: the bound straddles it, ? and -")
        << QByteArrayList {"-F", "--max=2520", sample}
        << "examples/flight.log\n" + maxHeader + maxRow + "       ?               -\n  1 flight, 1 spike, 0 maxes\n";
    QTest::newRow("--max=2600, text: certainly down before it")
        << QByteArrayList {"-F", "--max=2600", sample}
        << "examples/flight.log\n" + maxHeader + maxRow + "      no               -\n  1 flight, 1 spike, 0 maxes\n";
    const QByteArray csvHeader = "log,flight,start_hours,end_hours,duration,duration_max,landed,ground,max_altitude,"
                                 "max_altitude_hours,max_height,records,spikes,max,maxed,height_at_max\n";
    const QByteArray csvRow
        = "examples/flight.log,1,10.23222222,10.93111111,2516,2524,1,37.700,395.000,10.57555556,357.300,620,1,";
    QTest::newRow("--max=2400, csv") << QByteArrayList {"-F", "-f", "csv", "--max=2400", sample}
                                     << csvHeader + csvRow + "2400,yes,82.600\n";
    QTest::newRow("--max=2520, csv: the height empty")
        << QByteArrayList {"-F", "-f", "csv", "--max=2520", sample} << csvHeader + csvRow + "2520,unknown,\n";
    QTest::newRow("--max=2600, csv") << QByteArrayList {"-F", "-f", "csv", "--max=2600", sample}
                                     << csvHeader + csvRow + "2600,no,\n";
    // The json expected for a maximum is put together from this start, a middle part and jsonEnd,
    // because height_at_max, max and maxed fall between the other keys in alphabetical order.
    const QByteArray json = "{\"duration\":2516,\"duration_max\":2524,\"end_hours\":10.93111111,\"flight\":1,"
                            "\"ground\":37.7,";
    const QByteArray jsonEnd = "\"max_altitude\":395,\"max_altitude_hours\":10.57555556,\"max_height\":357.3,";
    QTest::newRow("--max=2400, json") << QByteArrayList {"-F", "-f", "json", "--max=2400", sample}
                                      << json
            + "\"height_at_max\":82.6,\"landed\":1,\"log\":\"examples/flight.log\",\"max\":2400," + jsonEnd
            + "\"maxed\":\"yes\",\"records\":620,\"spikes\":1,\"start_hours\":10.23222222}\n";
    QTest::newRow("--max=2520, json: the height null")
        << QByteArrayList {"-F", "-f", "json", "--max=2520", sample}
        << json + "\"height_at_max\":null,\"landed\":1,\"log\":\"examples/flight.log\",\"max\":2520," + jsonEnd
            + "\"maxed\":\"unknown\",\"records\":620,\"spikes\":1,\"start_hours\":10.23222222}\n";
    QTest::newRow("--max=2600, json") << QByteArrayList {"-F", "-f", "json", "--max=2600", sample}
                                      << json
            + "\"height_at_max\":null,\"landed\":1,\"log\":\"examples/flight.log\",\"max\":2600," + jsonEnd
            + "\"maxed\":\"no\",\"records\":620,\"spikes\":1,\"start_hours\":10.23222222}\n";
    QTest::newRow("--m abbreviates --max, the only m")
        << QByteArrayList {"-F", "--m=2400", sample}
        << "examples/flight.log\n" + maxHeader + maxRow + "     yes          82.600\n  1 flight, 1 spike, 1 max\n";
    QTest::newRow("--max without --flights changes nothing") << QByteArrayList {"--max=180", m_log} << m_report;
}

void TestCli::flights()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, out);
    const QByteArray here = QDir::currentPath().toLocal8Bit();
    QVERIFY(QDir::setCurrent(QStringLiteral(ALTLOG_SOURCE_DIR)));
    const Finished f = run(args);
    // Put back before the comparisons, which would leave the method on a failure and let later
    // tests run in the source folder.
    QDir::setCurrent(QString::fromLocal8Bit(here));
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.out, out);
    QCOMPARE(f.status, 0);
}

// A logger feeding a FIFO: a flight's row comes out once the record after
// its landing shows that the landing is no spike, not when the log ends.
void TestCli::flightsAreReportedAsTheyLand()
{
    const QByteArray fifo = path("flights.fifo");
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    Process p({"-F", "-f", "csv", fifo});
    const int writer = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    // 0.0 m on the ground, 100.0 m in the air.
    const std::string flight = loggen::entry(10, 0, 0, 128, 0) + loggen::entry(10, 0, 10, 128, 0)
        + loggen::entry(10, 0, 20, 143, 40) + loggen::entry(10, 0, 30, 143, 40) + loggen::entry(10, 0, 40, 128, 0)
        + loggen::entry(10, 0, 50, 128, 0);
    QCOMPARE(::write(writer, flight.data(), flight.size()), ssize_t(flight.size()));

    QByteArray seen;
    // In the air the records are those of 10:00:20 and 10:00:30, so the duration is 10 and the
    // count 2. The longest it can have lasted is from the last record on the ground, 10:00:10, to
    // the first one after, 10:00:40, which is 30.
    const QByteArray want = "log,flight,start_hours,end_hours,duration,duration_max,landed,ground,max_altitude,"
                            "max_altitude_hours,max_height,records,spikes\n"
        + fifo + ",1,10.00555556,10.00833333,10,30,1,0.000,100.000,10.00555556,100.000,2,0\n";
    // Both lines must arrive while the writer is still open. finish then finds nothing more, so
    // the end of the log does not print the flight a second time.
    while (seen.count('\n') < 2) {
        const QByteArray line = p.readLine(10000);
        QVERIFY2(!line.isEmpty(), seen.constData());
        seen += line;
    }
    QCOMPARE(seen, want);
    ::close(writer);
    const Finished f = p.finish();
    QCOMPARE(f.status, 0);
    QCOMPARE(f.out, QByteArray());
}

// Standard input as the log: no seeking, reads of any size, the same result
// as the file.
void TestCli::pipeReadsLikeFile()
{
    const std::string log = loggen::mixed(50000, 3);
    const QByteArray file = path("mixed.log");
    QVERIFY(writeFile(file, log));
    const QByteArray report = QByteArray::fromStdString(referenceReport(log));
    // A check on the generated log: it must yield more than 10,000 lines, so that equal reports
    // mean something.
    QVERIFY(report.count('\n') > 10000);

    const Finished fromFile = run({file});
    QCOMPARE(fromFile.status, 0);
    QCOMPARE(fromFile.out, report);

    // Output to a file, so that the tool never waits on us while we write.
    const QByteArray outPath = path("mixed.out");
    const int outFd = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int in[2];
    QVERIFY(outFd >= 0 && ::pipe2(in, O_CLOEXEC) == 0);
    Start start;
    start.outFd = outFd;
    start.inFd = in[0];
    // The log is named by its device path here, so altlog opens it like any other file, although
    // it is a pipe and cannot seek.
    Process p({"/dev/stdin"}, start);
    ::close(in[0]);
    // Odd-sized writes, so that reads end anywhere in a record or a run.
    for (std::size_t at = 0; at < log.size(); at += 997) {
        const std::size_t size = std::min<std::size_t>(997, log.size() - at);
        QCOMPARE(::write(in[1], log.data() + at, size), ssize_t(size));
    }
    ::close(in[1]);
    const Finished fromPipe = p.finish();
    ::close(outFd);
    QCOMPARE(fromPipe.status, 0);
    QFile written(QFile::decodeName(outPath));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), report);
}

void TestCli::decimalCommaLocale()
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        // On the build server a missing locale is a failure, so the test cannot drop out there
        // unnoticed; elsewhere it is skipped.
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("de_DE.UTF-8 is missing; the test set-up generates it");
        QSKIP("de_DE.UTF-8 is not installed here");
    }
    // The call above only asks whether the locale exists. The test process goes back to "C", and
    // the child gets the locale through its environment.
    std::setlocale(LC_ALL, "C");
    Start start;
    start.env = {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"};
    const Finished f = run({m_log}, start);
    QCOMPARE(f.status, 0);
    // The same bytes as without the locale: decimal points stay points, and no number is grouped.
    QCOMPARE(f.out, m_report);
}

// Offsets past 4 GiB: a sparse file, so that it takes no disk.
void TestCli::pastFourGiB()
{
    const QByteArray huge = path("huge.log");
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    // 4294971392, which cut to 32 bits would be 4096. The record lies behind more than 4 GiB of
    // zeros and must be found and reported as the only one.
    const off_t offset = (off_t(4) << 30) + 4096;
    const int fd = ::open(huge.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    QVERIFY(::ftruncate(fd, offset + 65536) == 0);
    QCOMPARE(::pwrite(fd, record.data(), record.size(), offset), ssize_t(record.size()));
    ::close(fd);

    const Finished f = run({huge});
    QCOMPARE(f.status, 0);
    QCOMPARE(f.out, referenceLine(12, 30, 15, 129, 10));
}

// Makes a main without a QCoreApplication, so no event loop runs. The waits of QProcess in
// outputsAsRecorded do not need one.
QTEST_APPLESS_MAIN(TestCli)
#include "tst_cli.moc"

// A port is read by one altlog at a time: a second is refused and leaves the
// first's line as it is, and the claim ends with the first, by a signal too.
void TestCli::portIsClaimedForOneReader()
{
    Pty pty;
    QVERIFY(pty.open());
    Process first({pty.name});
    QVERIFY(pty.becomesRaw(10000));
    termios raw;
    QVERIFY(::tcgetattr(pty.slave, &raw) == 0);
    // Asks for a speed of its own, 1200, so that a second altlog which changed the line before
    // noticing the claim would show in the speeds compared below.
    const Finished second = run({"--baud=1200", pty.name});
    QCOMPARE(second.err, "altlog: " + pty.name + ": in use by another program\n");
    QCOMPARE(second.status, 1);
    termios now;
    QVERIFY(::tcgetattr(pty.slave, &now) == 0);
    QCOMPARE(::cfgetispeed(&now), ::cfgetispeed(&raw));
    QCOMPARE(now.c_lflag, raw.c_lflag);

    QVERIFY(::kill(first.pid(), SIGTERM) == 0);
    QVERIFY(first.endsWithin(10000));
    QCOMPARE(first.finish().signal, SIGTERM);
    // Released: the next reader takes the line and reads it.
    Process third({pty.name});
    // The first run put the line back into canonical mode as it ended, so raw mode now is the work
    // of the third.
    QVERIFY(pty.becomesRaw(10000));
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
    QCOMPARE(::write(pty.master, record.data(), record.size()), ssize_t(record.size()));
    QCOMPARE(third.readLine(10000), referenceLine(12, 30, 15, 129, 10));
    QVERIFY(::kill(third.pid(), SIGTERM) == 0);
    QVERIFY(third.endsWithin(10000));
}

// A port the user may not open: the reason, and the device's own group to
// join, not a name taken for granted.
void TestCli::refusedPortNamesItsGroup()
{
    if (::geteuid() == 0)
        QSKIP("root may open any port: run as a user to see the refusal");
    Pty pty;
    QVERIFY(pty.open());
    // Takes the owner's rights away as well, because openpty gives the slave to the user who runs
    // the test. The group stays as it was and is looked up for the expected message.
    QVERIFY(::chmod(pty.name.constData(), 0) == 0);
    struct stat st;
    QVERIFY(::stat(pty.name.constData(), &st) == 0);
    const group *owner = ::getgrgid(st.st_gid);
    QVERIFY(owner);
    const Finished f = run({pty.name});
    QCOMPARE(f.err,
        "altlog: " + pty.name + ": Permission denied; serial ports such as " + pty.name + " belong to the group "
            + QByteArray(owner->gr_name) + ": join it with 'sudo adduser $USER " + QByteArray(owner->gr_name)
            + "', then log out and in again\n");
    QCOMPARE(f.status, 1);
}

void TestCli::outputsAsRecorded_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArray>("digest");
    QFile table(QStringLiteral(ALTLOG_SOURCE_DIR "/tests/outputs/digests.tsv"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    while (!table.atEnd()) {
        // Three fields parted by tabs: the logs, the options and the digest. Lines with another
        // number of fields are passed over. The options go in front of the logs on the command
        // line, the reverse of their order in the table.
        const QList<QByteArray> fields = table.readLine().trimmed().split('\t');
        if (fields.size() != 3)
            continue;
        const QByteArrayList args = fields.at(1).split(' ') + fields.at(0).split(' ');
        QTest::newRow((fields.at(0) + ' ' + fields.at(1)).constData()) << args << fields.at(2);
    }
}

// Every byte altlog writes, in every format and with each set of options,
// for the generator's logs, as tests/outputs/make-digests recorded it: a
// change inside (the table of a flight's fields, the format records) must
// change no byte that a caller or a stored file relies on.
void TestCli::outputsAsRecorded()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArray, digest);
    // Static, so the logs are generated in the first row and serve the rows after it. made is set
    // only when the sample is copied and the four generated logs are written.
    static QTemporaryDir logs;
    static bool made = false;
    if (!made) {
        QVERIFY(logs.isValid());
        // The generator's standard output goes straight into the file. A run that takes over a
        // minute or exits with another status than 0 gives false and fails the row.
        const auto generate = [](const QStringList &mode, const QString &file) {
            QProcess gen;
            gen.setStandardOutputFile(file);
            gen.start(QStringLiteral(ALTLOG_GEN_BINARY), mode);
            return gen.waitForFinished(60000) && gen.exitCode() == 0;
        };
        QVERIFY(QFile::copy(
            QStringLiteral(ALTLOG_SOURCE_DIR "/examples/flight.log"), logs.filePath(QStringLiteral("flight.log"))));
        QVERIFY(generate({QStringLiteral("trims")}, logs.filePath(QStringLiteral("trims.log"))));
        QVERIFY(generate({QStringLiteral("days"), QStringLiteral("20")}, logs.filePath(QStringLiteral("days.log"))));
        QVERIFY(generate({QStringLiteral("mixed"), QStringLiteral("3000"), QStringLiteral("7")},
            logs.filePath(QStringLiteral("mixed.log"))));
        QVERIFY(
            generate({QStringLiteral("dense"), QStringLiteral("3000")}, logs.filePath(QStringLiteral("dense.log"))));
        made = true;
    }
    QStringList arguments;
    for (const QByteArray &arg : args)
        if (!arg.isEmpty())
            arguments << QString::fromUtf8(arg);
    QProcess altlog;
    // The logs are named without a folder, so the names inside the output, and with them the
    // digest, do not depend on where the temporary folder lies.
    altlog.setWorkingDirectory(logs.path());
    altlog.start(QStringLiteral(ALTLOG_BINARY), arguments);
    QVERIFY(altlog.waitForFinished(60000));
    QCOMPARE(altlog.exitCode(), 0);
    const QByteArray out = altlog.readAllStandardOutput();
    // Covers standard output alone. A difference shows only as another digest, so to see what
    // changed the outputs themselves have to be compared.
    QCOMPARE(QCryptographicHash::hash(out, QCryptographicHash::Sha256).toHex(), digest);
}

void TestCli::startWindow_data()
{
    QTest::addColumn<QByteArrayList>("options");
    QTest::addColumn<QByteArray>("flights"); // the flights' numbers kept, in order

    // The trims morning: flights starting 10:02:02, 10:22:02 and 10:42:03.
    QTest::newRow("--from at a flight's exact start keeps it")
        << QByteArrayList {"--from=10:22:02"} << QByteArray("2 3");
    QTest::newRow("--from a second later leaves it out") << QByteArrayList {"--from=10:22:03"} << QByteArray("3");
    QTest::newRow("--to at a flight's exact start keeps it") << QByteArrayList {"--to=10:22:02"} << QByteArray("1 2");
    QTest::newRow("--to a second earlier leaves it out") << QByteArrayList {"--to=10:22:01"} << QByteArray("1");
    // From 10:40:00 on through midnight to 10:05:00: the flight of 10:42:03 lies in the first
    // stretch and that of 10:02:02 in the second, while 10:22:02 is in the gap between them.
    QTest::newRow("a --to earlier than --from spans midnight: the two ends")
        << QByteArrayList {"--from=10:40:00", "--to=10:05:00"} << QByteArray("1 3");
    QTest::newRow("ranked: the window before the ranking")
        << QByteArrayList {"--rank", "--max=120", "--from=10:20:00"} << QByteArray("2 3");
}

// --from and --to keep the flights whose start lies in the window, both ends
// included, ranked or not.
void TestCli::startWindow()
{
    QFETCH(QByteArrayList, options);
    QFETCH(QByteArray, flights);
    const QByteArray trims = path("window-trims.log");
    QVERIFY(writeFile(trims, loggen::trims()));
    const Finished f = run(QByteArrayList {"-F", "-f", "csv"} + options + QByteArrayList {trims});
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.status, 0);
    const QList<QByteArray> lines = f.out.trimmed().split('\n');
    // The column is found by its name in the header, so the test does not depend on where it
    // stands in the plain or the ranked layout.
    const int column = int(lines.at(0).split(',').indexOf("flight"));
    QByteArrayList kept;
    for (int i = 1; i < int(lines.size()); ++i)
        kept << lines.at(i).split(',').at(column);
    QCOMPARE(kept.join(' '), flights);
}

// A fly-off ranks once every log is read: a terminal, which may never end,
// is refused, saying why, and the logs that do end are ranked.
void TestCli::rankRefusesAPort()
{
    Pty pty;
    QVERIFY(pty.open());
    // m_log holds no flight, so the ranking of the log that ends is empty, but its closing count
    // line must still be printed. The refused terminal alone makes the exit status 1.
    const Finished f = run({"--rank", "--max=60", pty.name, m_log});
    QCOMPARE(
        f.err, "altlog: " + pty.name + ": a terminal may never end, and --rank ranks once every log has been read\n");
    QCOMPARE(f.status, 1);
    QVERIFY2(f.out.endsWith("ranked, 0 unproven, 0 without a max\n"), f.out.constData());
}
