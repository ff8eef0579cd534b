// SPDX-License-Identifier: GPL-3.0-or-later

// The guides and the scripts they send a newcomer to: every link and anchor
// of the README and docs/ resolves, and each package's guides link among
// themselves; every message a guide quotes is what the programs print; and
// scripts/run reads altlog's options as altlog does.

#include "CliFixture.h"
#include "CommandLine.h"
#include "PortClaim.h"
#include "Pty.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

namespace {

// The text with every match of code blanked, its line breaks kept.
QString blanked(const QString &text, const QRegularExpression &code)
{
    QString out = text;
    QRegularExpressionMatchIterator it = code.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        for (auto i = m.capturedStart(); i < m.capturedEnd(); ++i)
            if (out[i] != QLatin1Char('\n'))
                out[i] = QLatin1Char(' ');
    }
    return out;
}

// Fenced code blocks hold code, not links nor headings.
QString withoutFences(const QString &text)
{
    static const QRegularExpression fence(QStringLiteral("^```.*?^```[^\\n]*$"),
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    return blanked(text, fence);
}

// And code spans hold code too; the quoted messages are read from them.
QString prose(const QString &text)
{
    static const QRegularExpression span(QStringLiteral("`[^`]*`"));
    return blanked(withoutFences(text), span);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A link of a Markdown file: its target as written, and its line.
struct Link
{
    QString target;
    int line;
};

// The inline links and pictures, [text](target) and ![alt](target), their
// text across lines too.
QList<Link> linksOf(const QString &text)
{
    const QString words = prose(text);
    static const QRegularExpression link(QStringLiteral("\\]\\(([^()\\s]+)\\)"));
    QList<Link> links;
    QRegularExpressionMatchIterator it = link.globalMatch(words);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        links.append({m.captured(1), int(words.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1});
    }
    return links;
}

// The anchors of a Markdown file, as GitHub makes them of its headings:
// lower case, punctuation gone but '-' and '_', each space a '-', and a
// name met again numbered (-1, -2); and any <a id> or <a name> written out.
QSet<QString> anchorsOf(const QString &text)
{
    QSet<QString> anchors;
    QHash<QString, int> seen;
    static const QRegularExpression heading(
        QStringLiteral("^#{1,6}[ \\t]+(.*?)[ \\t#]*$"), QRegularExpression::MultilineOption);
    static const QRegularExpression drop(QStringLiteral("[^\\w\\- ]"), QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatchIterator it = heading.globalMatch(withoutFences(text));
    while (it.hasNext()) {
        QString slug = it.next().captured(1).toLower();
        slug.remove(drop);
        slug.replace(QLatin1Char(' '), QLatin1Char('-'));
        const int n = seen.value(slug);
        seen[slug] = n + 1;
        anchors.insert(n == 0 ? slug : slug + QLatin1Char('-') + QString::number(n));
    }
    static const QRegularExpression named(QStringLiteral("<a\\s+(?:id|name)=\"([^\"]+)\""));
    it = named.globalMatch(text);
    while (it.hasNext())
        anchors.insert(it.next().captured(1));
    return anchors;
}

// The links of the Markdown file at path that lead nowhere, as
// "line: target (why)": a file that is not there, or an anchor that the
// file it names does not have. Links to the web are not followed.
QStringList brokenLinks(const QString &path)
{
    const QString text = readText(path);
    const QDir dir = QFileInfo(path).dir();
    QStringList broken;
    for (const Link &link : linksOf(text)) {
        if (link.target.contains(QLatin1String("://")) || link.target.startsWith(QLatin1String("mailto:")))
            continue;
        const qsizetype hash = link.target.indexOf(QLatin1Char('#'));
        const QString file = hash < 0 ? link.target : link.target.left(hash);
        const QString target = file.isEmpty() ? path : dir.filePath(file);
        const QString where = QString::number(link.line) + QStringLiteral(": ") + link.target;
        if (!QFileInfo(target).isFile()) {
            broken << where + QStringLiteral(" (no such file)");
            continue;
        }
        if (hash >= 0 && !anchorsOf(readText(target)).contains(link.target.mid(hash + 1)))
            broken << where + QStringLiteral(" (no such anchor)");
    }
    return broken;
}

QString source(const QString &relative)
{
    return QStringLiteral(ALTLOG_SOURCE_DIR "/") + relative;
}

// The README and every guide in docs/, by their path from the source's top.
QStringList markdownFiles()
{
    QStringList files {QStringLiteral("README.md")};
    const QStringList guides = QDir(source(QStringLiteral("docs"))).entryList({QStringLiteral("*.md")}, QDir::Files);
    for (const QString &guide : guides)
        files << QStringLiteral("docs/") + guide;
    return files;
}

// The messages the guides quote: each code span of the README and the
// guides that begins with a program's name and a colon, its line breaks
// spaces; and each quoted in the man pages, in roff's double quotes.
QMap<QString, QString> quotedMessages()
{
    QMap<QString, QString> quotes; // the message, and a file that quotes it
    static const QRegularExpression span(QStringLiteral("`(altlog(?:-view)?: [^`]*)`"));
    for (const QString &file : markdownFiles()) {
        QRegularExpressionMatchIterator it = span.globalMatch(withoutFences(readText(source(file))));
        while (it.hasNext())
            quotes.insert(it.next().captured(1).simplified(), file);
    }
    static const QRegularExpression roff(QStringLiteral("\"(altlog(?:\\\\-view)?: [^\"]*)\""));
    for (const QString &page : {QStringLiteral("docs/altlog.1"), QStringLiteral("docs/altlog-view.1")}) {
        QRegularExpressionMatchIterator it = roff.globalMatch(readText(source(page)));
        while (it.hasNext())
            quotes.insert(it.next().captured(1).replace(QLatin1String("\\-"), QLatin1String("-")), page);
    }
    return quotes;
}

// How a quoted message is brought about.
enum class Maker {
    Arguments,       // altlog with the arguments, in a folder of logs
    FullDisk,        // altlog writing to /dev/full
    ClosedPipe,      // altlog writing to a pipe its reader closed, SIGPIPE ignored
    FailingRead,     // altlog reading a log whose read fails with EIO
    RefusedSpeed,    // altlog setting a speed the device refuses
    LockedPort,      // altlog opening a port that a lock file names a process for
    PortAdvice,      // the advice for a port refused to the user, as altlog words it
    ViewerNoDisplay, // altlog-view with no display to open
    SudoRefused,     // the scripts installing a package as a user whom sudo refuses
    NoViewerPackages // the build configured where a package of the viewer is missing
};

// Each message a guide quotes, and how to make the program print it. In a
// quote, PATH stands for the log named, reason for the system's words, a
// quote ending in ':' or '...' for the words after it, /dev/ttyUSB0 for the
// device and 4242 for the process.
struct MessageCase
{
    const char *quote;
    Maker maker;
    QByteArrayList args;
};

const MessageCase messageCases[] = {
    {"altlog: PATH: reason", Maker::Arguments, {"missing.log"}},
    {"altlog: write error: reason", Maker::FullDisk, {}},
    {"altlog: write error:", Maker::FullDisk, {}},
    {"altlog: write error: Broken pipe", Maker::ClosedPipe, {}},
    {"altlog: unrecognized option '--x'", Maker::Arguments, {"--x", "flight.log"}},
    {"altlog: unknown format 'xml' (text, csv, json; html with --rank)", Maker::Arguments, {"-f", "xml", "flight.log"}},
    {"altlog: unsupported speed '12345'", Maker::Arguments, {"--baud=12345", "flight.log"}},
    {"altlog: A.log and copy.log hold the same log", Maker::Arguments, {"--rank", "--max=60", "A.log", "copy.log"}},
    {"altlog: PATH: Input/output error", Maker::FailingRead, {}},
    {"altlog: /dev/ttyUSB0: speed 9600 not accepted", Maker::RefusedSpeed, {}},
    {"altlog: /dev/ttyUSB0: in use by another program (process 4242)", Maker::LockedPort, {}},
    {"altlog: /dev/ttyUSB0: Permission denied; serial ports such as /dev/ttyUSB0 belong to the group dialout: join "
     "it with 'sudo adduser $USER dialout', then log out and in again",
        Maker::PortAdvice, {}},
    {"altlog-view: no display to open (DISPLAY and WAYLAND_DISPLAY are not set); run it under a virtual one: "
     "xvfb-run -a altlog-view LOG",
        Maker::ViewerNoDisplay, {}},
    {"altlog: if you may not use sudo here, ask an administrator to install them: apt-get install -y ...",
        Maker::SudoRefused, {}},
    {"altlog: the command line alone; the viewer needs ...", Maker::NoViewerPackages, {}},
};

// The quote as a pattern of the line that the program prints, with the
// placeholders filled in.
QRegularExpression messagePattern(QString quote, const QString &path, const QString &device, qint64 pid)
{
    quote = QRegularExpression::escape(quote);
    const QString any = QStringLiteral(".+");
    quote.replace(QLatin1String("PATH"), QRegularExpression::escape(path));
    quote.replace(QLatin1String("reason"), any);
    quote.replace(QRegularExpression::escape(QStringLiteral("/dev/ttyUSB0")), QRegularExpression::escape(device));
    quote.replace(QLatin1String("4242"), QString::number(pid));
    // The viewer's advice names the logs to open: any words after it.
    quote.replace(QLatin1String("\\ LOG"), QLatin1String("\\ ") + any);
    if (quote.endsWith(QLatin1Char(':')))
        quote += QLatin1String(" ") + any;
    const QString elided = QRegularExpression::escape(QStringLiteral("..."));
    if (quote.endsWith(elided))
        quote = quote.left(quote.size() - elided.size()) + any;
    return QRegularExpression(QLatin1Char('^') + quote + QLatin1Char('$'));
}

// The words scripts/run reads altlog's arguments with: 0 when they name a
// LOG, 1 when none (it reads the sample), 2 when altlog refuses them.
int scriptVerdict(const QStringList &args)
{
    QProcess bash;
    bash.start(QStringLiteral("bash"),
        QStringList {QStringLiteral("-c"), QStringLiteral(". \"$1\"; shift; altlog_names_log \"$@\""),
            QStringLiteral("bash"), source(QStringLiteral("scripts/deps.sh")), QStringLiteral(ALTLOG_BINARY)}
            + args);
    if (!bash.waitForFinished(60000) || bash.exitStatus() != QProcess::NormalExit)
        return -1;
    return bash.exitCode();
}

} // namespace

class TestGuides : public QObject, public CliFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checkerFindsBrokenLinks_data();
    void checkerFindsBrokenLinks();
    void linksResolve_data();
    void linksResolve();
    void packagedGuidesLinkAmongThemselves_data();
    void packagedGuidesLinkAmongThemselves();
    void everyQuotedMessageHasACase();
    void quotedMessageIsPrinted_data();
    void quotedMessageIsPrinted();
    void juryExampleRunsAsWritten();
    void scriptFindsTheLog_data();
    void scriptFindsTheLog();
    void scriptKnowsEveryOption_data();
    void scriptKnowsEveryOption();
};

void TestGuides::initTestCase()
{
    QVERIFY(makeLogs());
    // Two fliers' names for one log, for the fly-off's refusal.
    QVERIFY(writeFile(path("A.log"), loggen::entry(10, 0, 0, 129, 10)));
    QVERIFY(writeFile(path("copy.log"), loggen::entry(10, 0, 0, 129, 10)));
}

void TestGuides::checkerFindsBrokenLinks_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("broken");
    QTest::newRow("a file that is not there") << QStringLiteral("See [it](gone.md) and [that](other.md).\n")
                                              << QStringList {QStringLiteral("1: gone.md (no such file)")};
    QTest::newRow("a picture that is not there")
        << QStringLiteral("\n![A chart](chart.png)\n") << QStringList {QStringLiteral("2: chart.png (no such file)")};
    QTest::newRow("an anchor of this page that no heading makes")
        << QStringLiteral("# A page\n\n[up](#a-page), [down](#a-rule)\n\n## The rule\n")
        << QStringList {QStringLiteral("3: #a-rule (no such anchor)")};
    QTest::newRow("an anchor of another page, there and not")
        << QStringLiteral("[yes](other.md#the-maximum) [no](other.md#the-minimum)\n")
        << QStringList {QStringLiteral("1: other.md#the-minimum (no such anchor)")};
    QTest::newRow("a heading's punctuation and code go, its spaces become hyphens")
        << QStringLiteral("## Phases: climb, `--phases` and the dt's sink\n\n"
                          "[a](#phases-climb---phases-and-the-dts-sink) [b](#phases-climb-phases-and-the-dts-sink)\n")
        << QStringList {QStringLiteral("3: #phases-climb-phases-and-the-dts-sink (no such anchor)")};
    QTest::newRow("a heading met again is numbered from 1")
        << QStringLiteral("## Same\n## Same\n[a](#same) [b](#same-1) [c](#same-2)\n")
        << QStringList {QStringLiteral("3: #same-2 (no such anchor)")};
    QTest::newRow("a link whose text runs across lines, on the line of its target") << QStringLiteral(
        "by [the\nrule](other.md#the-rule)\n") << QStringList {QStringLiteral("2: other.md#the-rule (no such anchor)")};
    QTest::newRow("code is no link, nor a heading in code an anchor")
        << QStringLiteral("`[x](gone.md)`\n```\n[y](gone.md)\n## Fenced\n```\n[z](#fenced)\n")
        << QStringList {QStringLiteral("6: #fenced (no such anchor)")};
    QTest::newRow("an anchor written out, and the web not followed")
        << QStringLiteral("<a id=\"midnight\"></a>\n[m](#midnight) [w](https://example.org/gone.md)\n")
        << QStringList();
}

// The checker itself, on pages of its own: what a broken link looks like.
void TestGuides::checkerFindsBrokenLinks()
{
    QFETCH(QString, page);
    QFETCH(QStringList, broken);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(QFile::encodeName(dir.filePath(QStringLiteral("other.md"))), "# Other\n\n## The maximum\n"));
    const QString path = dir.filePath(QStringLiteral("page.md"));
    QVERIFY(writeFile(QFile::encodeName(path), page.toStdString()));
    QCOMPARE(brokenLinks(path), broken);
}

void TestGuides::linksResolve_data()
{
    QTest::addColumn<QString>("file");
    for (const QString &file : markdownFiles())
        QTest::newRow(qPrintable(file)) << file;
}

// Every link and anchor of the README and the guides leads somewhere: a
// rule moved to another page, or a heading reworded, breaks no citation.
void TestGuides::linksResolve()
{
    QFETCH(QString, file);
    const QStringList broken = brokenLinks(source(file));
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("; "))));
}

void TestGuides::packagedGuidesLinkAmongThemselves_data()
{
    QTest::addColumn<QStringList>("installed");
    const QString separator = QStringLiteral(",");
    QTest::newRow("the command line's package")
        << QString::fromUtf8(ALTLOG_CLI_GUIDES).split(separator, Qt::SkipEmptyParts);
    QTest::newRow("the viewer's package")
        << QString::fromUtf8(ALTLOG_VIEWER_GUIDES).split(separator, Qt::SkipEmptyParts);
}

// A package puts its guides in a folder of their own: a guide's link to a
// file the package does not install (the README, another package's guide)
// is broken there. The man pages are installed as man pages.
void TestGuides::packagedGuidesLinkAmongThemselves()
{
    QFETCH(QStringList, installed);
    QVERIFY(installed.contains(QStringLiteral("docs/rules.md")));
    QStringList outside;
    for (const QString &guide : installed) {
        if (!guide.endsWith(QLatin1String(".md")))
            continue;
        for (const Link &link : linksOf(readText(source(guide)))) {
            const QString file = link.target.section(QLatin1Char('#'), 0, 0);
            if (file.isEmpty() || file.endsWith(QLatin1String(".1")) || link.target.contains(QLatin1String("://")))
                continue;
            const QString target = QDir::cleanPath(QStringLiteral("docs/") + file);
            if (!installed.contains(target))
                outside << guide + QLatin1Char(':') + QString::number(link.line) + QStringLiteral(": ") + link.target;
        }
    }
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
}

// A message quoted in a guide that no case below makes is one nobody
// checks: it goes stale as soon as the program's words change.
void TestGuides::everyQuotedMessageHasACase()
{
    QSet<QString> cased;
    for (const MessageCase &c : messageCases)
        cased.insert(QString::fromUtf8(c.quote));
    const QMap<QString, QString> quotes = quotedMessages();
    QVERIFY(quotes.size() > 5);
    for (auto it = quotes.cbegin(); it != quotes.cend(); ++it)
        QVERIFY2(cased.contains(it.key()),
            qPrintable(it.value() + QStringLiteral(" quotes a message no case makes: ") + it.key()));
}

void TestGuides::quotedMessageIsPrinted_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(messageCases)); ++i)
        QTest::newRow(messageCases[i].quote) << i;
}

// The program, brought to each message a guide quotes, prints a line that
// the quote describes.
void TestGuides::quotedMessageIsPrinted()
{
    QFETCH(int, index);
    const MessageCase &c = messageCases[index];
    QString path;
    QString device;
    qint64 pid = 0;
    Finished f;
    Pty pty;
    switch (c.maker) {
    case Maker::Arguments: {
        Start start;
        const QByteArray dir = QFile::encodeName(m_dir.path());
        // The names as the guide gives them, in the folder that holds them.
        start.inChild = [dir] {
            if (::chdir(dir.constData()) != 0)
                ::_exit(126);
        };
        f = run(c.args, start);
        path = QString::fromUtf8(c.args.last());
        break;
    }
    case Maker::FullDisk: {
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (full < 0)
            QSKIP("no /dev/full here");
        f = run({m_log}, outputTo(full));
        ::close(full);
        break;
    }
    case Maker::ClosedPipe: {
        Start start;
        start.inChild = [] { std::signal(SIGPIPE, SIG_IGN); };
        Process p({m_big}, start);
        QVERIFY(!p.readLine(10000).isEmpty());
        p.closeOut();
        f = p.finish();
        break;
    }
    case Maker::FailingRead: {
        // A read that fails with EIO, as on a line that hangs up while
        // altlog waits in its read (which no test can time) or on a disk.
        const QByteArray real = QFile::encodeName(QFileInfo(QFile::decodeName(m_log)).canonicalFilePath());
        Start start;
        start.env
            = {"LD_PRELOAD=" ALTLOG_FAILREAD, "ALTLOG_TEST_FAILREAD=" + real, "ASAN_OPTIONS=verify_asan_link_order=0"};
        path = QFile::decodeName(m_log);
        f = run({m_log}, start);
        break;
    }
    case Maker::RefusedSpeed: {
        QVERIFY(pty.open());
        device = QString::fromLocal8Bit(pty.name);
        Start start;
        // The shim comes before the sanitizer runtime in an ASan build.
        start.env
            = {"LD_PRELOAD=" ALTLOG_REFUSETTY, "ALTLOG_TEST_REFUSE=speed", "ASAN_OPTIONS=verify_asan_link_order=0"};
        f = run({"--baud=9600", pty.name}, start);
        break;
    }
    case Maker::LockedPort: {
        QVERIFY(pty.open());
        device = QString::fromLocal8Bit(pty.name);
        QFile lock(QStringLiteral("/run/lock/LCK..") + device.mid(5).replace(QLatin1Char('/'), QLatin1Char('_')));
        if (!lock.open(QIODevice::WriteOnly))
            QSKIP("the lock folder /run/lock cannot be written here");
        // This test's own process: alive, and not altlog's.
        pid = qint64(::getpid());
        lock.write(QByteArray::number(pid).rightJustified(10, ' ') + '\n');
        lock.close();
        const auto removeLock = qScopeGuard([&lock] { lock.remove(); });
        f = run({pty.name});
        break;
    }
    case Maker::PortAdvice:
        // A device of the group dialout that the user is not in cannot be
        // made here: the words altlog puts together for it.
        device = QStringLiteral("/dev/ttyUSB0");
        f.err = "altlog: /dev/ttyUSB0: " + QByteArray(std::strerror(EACCES)) + "; "
            + QByteArray::fromStdString(portAccessAdvice("/dev/ttyUSB0", 0660, "root", "dialout", false, false)) + '\n';
        break;
    case Maker::ViewerNoDisplay: {
#ifdef ALTLOG_VIEW_BINARY
        QProcess viewer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        viewer.setProcessEnvironment(env);
        // By the name the installed viewer is started with, which the way
        // out repeats.
        viewer.start(QStringLiteral("bash"),
            {QStringLiteral("-c"), QStringLiteral("exec -a altlog-view \"$0\" \"$@\""),
                QStringLiteral(ALTLOG_VIEW_BINARY), QFile::decodeName(m_log)});
        QVERIFY(viewer.waitForFinished(60000));
        f.err = viewer.readAllStandardError();
        f.status = viewer.exitCode();
        QCOMPARE(f.status, 1);
#else
        QSKIP("the viewer is not built here");
#endif
        break;
    }
    case Maker::SudoRefused: {
        // A user (id 1000) whose sudo says no, as sudo does without a
        // terminal to ask the password on.
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(writeFile(QFile::encodeName(bin + QStringLiteral("/id")), "#!/bin/sh\necho 1000\n"));
        QVERIFY(writeFile(QFile::encodeName(bin + QStringLiteral("/sudo")),
            "#!/bin/sh\necho 'sudo: a password is required' >&2\nexit 1\n"));
        for (const char *tool : {"/id", "/sudo"})
            QVERIFY(QFile::setPermissions(bin + QLatin1String(tool), QFile::ReadOwner | QFile::ExeOwner));
        QProcess bash;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        bash.setProcessEnvironment(env);
        bash.start(QStringLiteral("bash"),
            {QStringLiteral("-c"), QStringLiteral(". \"$1\"; altlog_install altlog-test-no-such-package"),
                QStringLiteral("bash"), source(QStringLiteral("scripts/deps.sh"))});
        QVERIFY(bash.waitForFinished(60000));
        f.err = bash.readAllStandardError();
        QCOMPARE(bash.exitCode(), 1);
        QVERIFY2(f.err.contains("sudo: a password is required\n"), f.err.constData());
        break;
    }
    case Maker::NoViewerPackages: {
        // SQLite's headers taken away: CMake finds no SQLite.
        QTemporaryDir build;
        QProcess cmake;
        cmake.start(QStringLiteral("cmake"),
            {QStringLiteral("-S"), QStringLiteral(ALTLOG_SOURCE_DIR), QStringLiteral("-B"), build.path(),
                QStringLiteral("-DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON")});
        QVERIFY(cmake.waitForFinished(300000));
        QCOMPARE(cmake.exitCode(), 0);
        // On standard error, which the scripts do not hide.
        f.err = cmake.readAllStandardError();
        break;
    }
    }
    const QRegularExpression pattern = messagePattern(QString::fromUtf8(c.quote), path, device, pid);
    const QStringList lines = QString::fromLocal8Bit(f.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const bool printed = std::any_of(
        lines.begin(), lines.end(), [&pattern](const QString &line) { return pattern.match(line).hasMatch(); });
    QVERIFY2(printed, qPrintable(QStringLiteral("printed: ") + lines.join(QStringLiteral(" | "))));
}

// The jury's guide makes a round's results page from the roster it ships
// and the logs the generator makes: its block, run as written from a
// folder that stands for the source's top, gives the page it describes.
void TestGuides::juryExampleRunsAsWritten()
{
    static const QRegularExpression fence(QStringLiteral("^```\\n(.*?)^```$"),
        QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    QString block;
    QRegularExpressionMatchIterator it = fence.globalMatch(readText(source(QStringLiteral("docs/jury.md"))));
    while (it.hasNext() && block.isEmpty()) {
        const QString code = it.next().captured(1);
        if (code.contains(QLatin1String("--roster=examples/round.csv")))
            block = code;
    }
    QVERIFY2(!block.isEmpty(), "the jury's guide has no block that ranks the round of examples/round.csv");
    QTemporaryDir top;
    QVERIFY(top.isValid());
    // build/ as the guide names it: the folder the programs were built in.
    QVERIFY(QFile::link(QFileInfo(QStringLiteral(ALTLOG_BINARY)).path(), top.filePath(QStringLiteral("build"))));
    QVERIFY(QFileInfo(top.filePath(QStringLiteral("build/altlog-gen"))).isExecutable());
    QVERIFY(QFile::link(source(QStringLiteral("examples")), top.filePath(QStringLiteral("examples"))));
    QProcess shell;
    shell.setWorkingDirectory(top.path());
    shell.start(QStringLiteral("bash"), {QStringLiteral("-e"), QStringLiteral("-c"), block});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(shell.exitCode(), 0);
    const QByteArray page = fileBytes(top.filePath(QStringLiteral("results.html")));
    // The places the guide gives: Anna, Bob and Carl by their rounded
    // heights, Dora, who came down before the maximum, after them.
    qsizetype from = 0;
    for (const char *row : {"<th scope=\"row\" class=\"place\">1</th><td>7</td><td>Anna Berg</td>",
             "<td class=\"number\">118</td>", "<th scope=\"row\" class=\"place\">2</th><td>12</td><td>Bob Carter</td>",
             "<td class=\"number\">98</td>", "<th scope=\"row\" class=\"place\">3</th><td>21</td><td>Carl Duval</td>",
             "<td class=\"number\">80</td>", "<td>33</td><td>Dora Engel</td>"}) {
        const qsizetype at = page.indexOf(row, from);
        QVERIFY2(at >= 0, row);
        from = at;
    }
    QCOMPARE(page.count("<tr>"), 1 + 4);
}

void TestGuides::scriptFindsTheLog_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("verdict");
    const auto args = [](const char *line) { return QString::fromLatin1(line).split(QLatin1Char(' ')); };
    QTest::newRow("--phases alone reads the sample") << args("--phases") << 1;
    QTest::newRow("--phases=table reads the sample") << args("--phases=table") << 1;
    QTest::newRow("--phases takes its value only after '=': a word after it is a LOG") << args("--phases table") << 0;
    QTest::newRow("--signature=3 reads the sample") << args("--signature=3") << 1;
    QTest::newRow("--raise=2.0 -F reads the sample") << args("--raise=2.0 -F") << 1;
    QTest::newRow("a value after its option is no LOG") << args("--raise 2.0 --signature-window 120 -F") << 1;
    QTest::newRow("the round's heading and roster are no LOGs")
        << args("--rank --max 300 --roster round.csv --contest Cup --class F1A --round 2 --date 2026 --jury A") << 1;
    QTest::newRow("a short option's value, attached or apart") << args("-fcsv -b 9600") << 1;
    QTest::newRow("an abbreviated option takes its value too") << args("--form csv") << 1;
    QTest::newRow("a LOG among options is read") << args("-F --max=300 day.log") << 0;
    QTest::newRow("after --, a LOG that looks like an option") << args("-- -x.log") << 0;
    QTest::newRow("an unknown option goes to altlog as it is") << args("--bogus") << 2;
    QTest::newRow("an ambiguous abbreviation goes to altlog as it is") << args("--s") << 2;
}

// scripts/run reads the sample where altlog would say "no LOG given",
// and nowhere else: a value is never taken for a LOG, nor a LOG for a
// value.
void TestGuides::scriptFindsTheLog()
{
    QFETCH(QStringList, args);
    QFETCH(int, verdict);
    QCOMPARE(scriptVerdict(args), verdict);
}

void TestGuides::scriptKnowsEveryOption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("hasValue");
    QTest::addColumn<QChar>("letter");
    for (const OptionEntry &entry : optionEntries())
        QTest::newRow(entry.name) << QString::fromLatin1(entry.name) << entry.hasValue
                                  << QChar::fromLatin1(entry.letter);
}

// Each option the parser takes, as the script reads it: its value is no
// LOG, and a word after an option that takes none is one; --help and
// --version are left to altlog.
void TestGuides::scriptKnowsEveryOption()
{
    QFETCH(QString, name);
    QFETCH(int, hasValue);
    QFETCH(QChar, letter);
    const QString option = QStringLiteral("--") + name;
    if (name == QLatin1String("help") || name == QLatin1String("version")) {
        QCOMPARE(scriptVerdict({option}), 1);
        return;
    }
    if (hasValue == required_argument) {
        QCOMPARE(scriptVerdict({option, QStringLiteral("value")}), 1);
        QCOMPARE(scriptVerdict({option, QStringLiteral("value"), QStringLiteral("day.log")}), 0);
        if (letter != QChar())
            QCOMPARE(scriptVerdict({QStringLiteral("-") + letter, QStringLiteral("value")}), 1);
    } else if (hasValue == optional_argument) {
        QCOMPARE(scriptVerdict({option + QStringLiteral("=value")}), 1);
        QCOMPARE(scriptVerdict({option, QStringLiteral("day.log")}), 0);
    } else {
        QCOMPARE(scriptVerdict({option}), 1);
        QCOMPARE(scriptVerdict({option, QStringLiteral("day.log")}), 0);
        if (letter != QChar())
            QCOMPARE(scriptVerdict({QStringLiteral("-") + letter, QStringLiteral("day.log")}), 0);
    }
}

QTEST_GUILESS_MAIN(TestGuides)
#include "tst_guides.moc"
