// End to end: the built binary, run as a user would run it.

#include "LogGen.h"
#include "Reference.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Finished
{
    int status = -1; // exit status, or -1 when a signal ended the run
    int signal = 0;
    QByteArray out;
    QByteArray err;
};

// A started altlog: its standard output is a pipe unless a file descriptor
// is given, its standard error is always one, and SIGPIPE is at its default
// whatever the test runner has made of it. Standard input is /dev/null
// unless a file descriptor is given.
class Process
{
public:
    Process(const QByteArrayList &args, int outFd = -1, const QByteArrayList &env = {}, int inFd = -1)
    {
        int outPipe[2] = {-1, -1};
        int errPipe[2];
        if ((outFd < 0 && ::pipe2(outPipe, O_CLOEXEC) != 0) || ::pipe2(errPipe, O_CLOEXEC) != 0)
            qFatal("pipe: %s", strerror(errno));
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(inFd < 0 ? ::open("/dev/null", O_RDONLY) : inFd, 0);
            ::dup2(outFd < 0 ? outPipe[1] : outFd, 1);
            ::dup2(errPipe[1], 2);
            std::signal(SIGPIPE, SIG_DFL);
            for (const QByteArray &var : env)
                ::putenv(strdup(var.constData()));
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

    Finished finish()
    {
        Finished f;
        if (m_out >= 0)
            f.out = drain(m_out);
        f.err = drain(m_err);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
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
};

Finished run(const QByteArrayList &args, const QByteArrayList &env = {})
{
    return Process(args, -1, env).finish();
}

// Byte for byte, as the names that are not UTF-8 need.
bool writeFile(const QByteArray &path, const std::string &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written;
}

QByteArray referenceLine(int hour, int min, int sec, int alt1, int alt2)
{
    ReferenceFormatter reference;
    return QByteArray::fromStdString(reference.line(hour, min, sec, alt1, alt2));
}

} // namespace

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
    void closedPipeEndsQuietly();
    void liveInputIsReportedAtOnce_data();
    void liveInputIsReportedAtOnce();
    void pipeReadsLikeFile();
    void decimalCommaLocale();
    void pastFourGiB();

private:
    QTemporaryDir m_dir;
    QByteArray m_log; // path of a small log with two valid records
    QByteArray m_report;

    // Not UTF-8, so QDir cannot even name it for removal.
    const char *m_oddName = "flight-\xff\xfe-\xe9.log";

    QByteArray path(const char *name) const { return QFile::encodeName(m_dir.path()) + '/' + name; }
};

void TestCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_log = path("flight.log");
    QVERIFY(writeFile(
        m_log, loggen::entry(12, 30, 15, 129, 10) + loggen::entry(1, 0, 0, 191, 0) + loggen::entry(9, 0, 0, 0, 0)));
    m_report = referenceLine(12, 30, 15, 129, 10) + referenceLine(9, 0, 0, 0, 0);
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
    QVERIFY(writeFile(oddName, loggen::entry(12, 30, 15, 129, 10)));
    const QByteArray noRecords = path("dropped.log");
    QVERIFY(writeFile(noRecords, loggen::entry(1, 0, 0, 191, 0) + loggen::syncRun(4)));

    QTest::newRow("no argument: usage, not a silent success")
        << QByteArrayList {} << 2 << QByteArray()
        << QByteArray("usage: altlog LOGFILE\nTry 'altlog --help' for more information.\n");
    QTest::newRow("--version prints the project's version")
        << QByteArrayList {"--version"} << 0 << QByteArray("altlog " ALTLOG_VERSION "\n") << QByteArray();
    QTest::newRow("--version only as the first argument; later it is ignored")
        << QByteArrayList {m_log, "--version"} << 0 << m_report << QByteArray();
    QTest::newRow("--help only as the first argument: elsewhere a path") << QByteArrayList {
        missing, "--help"} << 1 << QByteArray() << "altlog: " + missing + ": No such file or directory\n";
    QTest::newRow("missing log: the system's reason")
        << QByteArrayList {missing} << 1 << QByteArray() << "altlog: " + missing + ": No such file or directory\n";
    QTest::newRow("a directory is not a log")
        << QByteArrayList {dir} << 1 << QByteArray() << "altlog: " + dir + ": Is a directory\n";
    QTest::newRow("read error after a successful open") << QByteArrayList {"/proc/self/mem"} << 1 << QByteArray()
                                                        << QByteArray("altlog: /proc/self/mem: Input/output error\n");
    QTest::newRow("name that is not UTF-8 opens byte for byte")
        << QByteArrayList {oddName} << 0 << referenceLine(12, 30, 15, 129, 10) << QByteArray();
    QTest::newRow("name that is not UTF-8 is reported byte for byte") << QByteArrayList {
        missing + "\xff"} << 1 << QByteArray() << "altlog: " + missing + "\xff: No such file or directory\n";
    QTest::newRow("extra arguments are ignored")
        << QByteArrayList {m_log, missing, "--bogus"} << 0 << m_report << QByteArray();
    QTest::newRow("no valid record is still success")
        << QByteArrayList {noRecords} << 0 << QByteArray() << QByteArray();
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

    const Finished f = run(args);
    QCOMPARE(f.err, err);
    QCOMPARE(f.out, out);
    QCOMPARE(f.status, status);
}

void TestCli::help()
{
    const Finished f = run({"--help", "ignored"});
    QCOMPARE(f.status, 0);
    QCOMPARE(f.err, QByteArray());
    QVERIFY(f.out.startsWith("usage: altlog LOGFILE\n"));
    for (const char *part : {"decimal hours", "altitude", "Exit status", "Example"})
        QVERIFY2(f.out.contains(part), part);
}

void TestCli::writeErrorIsFatal_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::newRow("report") << QByteArrayList {m_log};
    QTest::newRow("--help") << QByteArrayList {"--help"};
    QTest::newRow("--version") << QByteArrayList {"--version"};
}

void TestCli::writeErrorIsFatal()
{
    QFETCH(QByteArrayList, args);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    QVERIFY(full >= 0);
    const Finished f = Process(args, full).finish();
    ::close(full);
    QCOMPARE(f.err, QByteArray("altlog: write error: No space left on device\n"));
    QCOMPARE(f.status, 1);
}

void TestCli::closedPipeEndsQuietly()
{
    const QByteArray big = path("big.log");
    std::string log;
    for (int i = 0; i < 100000; ++i)
        log += loggen::entry(i / 3600 % 24, i / 60 % 60, i % 60, 129, 10);
    QVERIFY(writeFile(big, log));

    Process p({big});
    QCOMPARE(p.readLine(10000), referenceLine(0, 0, 0, 129, 10));
    p.closeOut();
    const Finished f = p.finish();
    QCOMPARE(f.err, QByteArray());
    QCOMPARE(f.signal, SIGPIPE);
}

void TestCli::liveInputIsReportedAtOnce_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::newRow("output to a pipe: line by line") << false;
    QTest::newRow("output to a file: written out before waiting for input") << true;
}

// A logger feeding a FIFO: the first record's line must come out while the
// tool waits for the rest, not when the log ends.
void TestCli::liveInputIsReportedAtOnce()
{
    QFETCH(bool, toFile);
    const QByteArray fifo = path(toFile ? "live-file.fifo" : "live-pipe.fifo");
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    const QByteArray outPath = path("live.out");
    const int outFd = toFile ? ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;

    Process p({fifo}, outFd);
    const int writer = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    const std::string second = loggen::entry(9, 0, 0, 0, 0);
    // The first part ends inside the second record.
    const std::string first = loggen::entry(12, 30, 15, 129, 10) + second.substr(0, 4);
    QCOMPARE(::write(writer, first.data(), first.size()), ssize_t(first.size()));

    const QByteArray firstLine = referenceLine(12, 30, 15, 129, 10);
    QByteArray seen;
    if (toFile) {
        QFile written(QFile::decodeName(outPath));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QTRY_COMPARE_WITH_TIMEOUT((seen = written.readAll(), written.seek(0), seen), firstLine, 10000);
    } else {
        seen = p.readLine(10000);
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
        QCOMPARE(written.readAll(), m_report);
    } else {
        QCOMPARE(seen + f.out, m_report);
    }
}

// Standard input as the log: no seeking, reads of any size, the same result
// as the file.
void TestCli::pipeReadsLikeFile()
{
    const std::string log = loggen::mixed(50000, 3);
    const QByteArray file = path("mixed.log");
    QVERIFY(writeFile(file, log));
    const QByteArray report = QByteArray::fromStdString(referenceReport(log));
    QVERIFY(report.count('\n') > 10000);

    const Finished fromFile = run({file});
    QCOMPARE(fromFile.status, 0);
    QCOMPARE(fromFile.out, report);

    // Output to a file, so that the tool never waits on us while we write.
    const QByteArray outPath = path("mixed.out");
    const int outFd = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int in[2];
    QVERIFY(outFd >= 0 && ::pipe2(in, O_CLOEXEC) == 0);
    Process p({"/dev/stdin"}, outFd, {}, in[0]);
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
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("de_DE.UTF-8 is missing; the test set-up generates it");
        QSKIP("de_DE.UTF-8 is not installed here");
    }
    std::setlocale(LC_ALL, "C");
    const Finished f = run({m_log}, {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"});
    QCOMPARE(f.status, 0);
    QCOMPARE(f.out, m_report);
}

// Offsets past 4 GiB: a sparse file, so that it takes no disk.
void TestCli::pastFourGiB()
{
    const QByteArray huge = path("huge.log");
    const std::string record = loggen::entry(12, 30, 15, 129, 10);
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

QTEST_APPLESS_MAIN(TestCli)
#include "tst_cli.moc"
