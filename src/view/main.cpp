// SPDX-License-Identifier: GPL-3.0-or-later

// altlog-view: shows the flights of binary altitude logs.

#include "LineSpeeds.h"
#include "LogbookLocation.h"
#include "MainWindow.h"
#include "PortController.h"
#include "QuitSignals.h"
#include "ShownName.h"
#include "ViewArguments.h"

#include <QApplication>
#include <QByteArrayList>
#include <QFile>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

namespace {

const char helpText[] = "usage: altlog-view [--baud=RATE] [LOG]...\n"
                        "Show the altitude of binary altitude logs over time, one tab a log.\n"
                        "\n"
                        "Every record that altlog reports is drawn, at any zoom. Flights are shaded\n"
                        "and listed beside the chart with the log's summary. The wheel zooms, a\n"
                        "dragged rectangle zooms into it, the middle button and the arrow keys pan,\n"
                        "Home fits. A click sets mark A, a shift-click mark B: a box on the chart\n"
                        "gives their times and altitudes, and the time, the height and the rate\n"
                        "between them.\n"
                        "\n"
                        "View > Show Everything (Ctrl+0) frames every record, spikes included;\n"
                        "Ctrl+wheel zooms the altitudes alone and Shift+wheel pans them.\n"
                        "\n"
                        "A LOG of - is standard input, read to its end as altlog reads it, so that\n"
                        "'cat flight.log | altlog-view -' shows what a pipe brings.\n"
                        "\n"
                        "A LOG that is a terminal (a serial port) is read live as the logger sends,\n"
                        "and the tab grows as records arrive. The bytes go to a capture file; when\n"
                        "it cannot be written (a full disk) the tab says so, and the bytes it does\n"
                        "not hold are kept in memory until File > Save received log writes them.\n"
                        "\n"
                        "Every log opened, and every capture once its connection ends, is entered\n"
                        "in the logbook, a database of the flights and the flier's notes on them\n"
                        "(View > Logbook): an SQLite file, or a club's PostgreSQL database.\n"
                        "\n"
                        "      --baud=RATE  the speed of a serial port, 50 to 4000000; else the last\n"
                        "                   used, else 9600\n"
                        "      --logbook=FILE  keep the logbook in FILE, not in the data folder\n"
                        "      --logbook=postgresql://[USER@]HOST[:PORT]/DATABASE\n"
                        "                      keep it on a PostgreSQL server, in the schema altlog;\n"
                        "                      a password goes in ~/.pgpass, never in the URL\n"
                        "      --no-logbook    keep no logbook in this session\n"
                        "      --           what follows is a LOG, even if it begins with -\n"
                        "      --help       show this help and exit\n"
                        "      --version    show the version and exit\n";

// Qt's own options, which QApplication takes out of the arguments: those
// followed by a value, and those without.
const char *const qtOptionsWithValue[] = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
    "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-session", "-style", "-stylesheet", "-display", "-geometry"};
const char *const qtOptions[] = {"-reverse", "-widgetcount"};

bool isOneOf(const char *arg, const char *const *names, std::size_t count)
{
    return std::any_of(names, names + count, [arg](const char *name) {
        // Qt takes -style and --style, and -style=NAME alike.
        const char *bare = arg[1] == '-' ? arg + 1 : arg;
        const std::size_t length = std::strlen(name);
        return std::strncmp(bare, name, length) == 0 && (bare[length] == '\0' || bare[length] == '=');
    });
}

int usageError(const std::string &message)
{
    std::fprintf(stderr, "altlog-view: %s\nTry 'altlog-view --help' for more information.\n", message.c_str());
    return 2;
}

// Answered before any window exists, so that they work without a display.
int printText(const char *text)
{
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::perror("altlog-view: write error");
        return 1;
    }
    return 0;
}

// --baud=RATE or --baud RATE at argv[i]: its value, and i moved past it;
// nullptr if argv[i] is not --baud.
const char *baudValue(int argc, char *argv[], int &i)
{
    const char *arg = argv[i];
    if (std::strncmp(arg, "--baud=", 7) == 0)
        return arg + 7;
    if (std::strcmp(arg, "--baud") != 0)
        return nullptr;
    return ++i < argc ? argv[i] : nullptr;
}

// Until the application stands, Qt's messages wait here: a display that
// cannot be reached ends in a fatal message and an abort, with advice to
// reinstall, which is no help when an ssh session left DISPLAY stale.
QtMessageHandler qtHandler = nullptr;
QList<std::pair<QtMsgType, QString>> *startupMessages = nullptr;
const char *displayName = nullptr;

void startupHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        startupMessages->append({type, message});
        return;
    }
    (void)context;
    if (displayName && *displayName)
        std::fprintf(stderr, "altlog-view: cannot open the display '%s'\n", displayName);
    else
        std::fputs("altlog-view: no display could be opened\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    // Options are looked at before Qt starts, so that a mistyped one is
    // named rather than opened as a log, and --help works without a display.
    bool platformGiven = std::getenv("QT_QPA_PLATFORM") && *std::getenv("QT_QPA_PLATFORM");
    std::uint32_t baud = 0;
    const char *logbook = nullptr; // the default
    bool noLogbook = false;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0)
            return printText(helpText);
        if (std::strcmp(arg, "--version") == 0)
            return printText("altlog-view " ALTLOG_VERSION "\n");
        if (std::strcmp(arg, "--baud") == 0 && i + 1 == argc)
            return usageError("option '--baud' requires an argument");
        if (const char *rate = baudValue(argc, argv, i)) {
            const int speed = lineSpeedIndex(rate);
            if (speed < 0)
                return usageError(std::string("unsupported speed '") + rate + "'");
            baud = lineSpeeds[speed];
            continue;
        }
        if (std::strncmp(arg, "--logbook=", 10) == 0 && arg[10] != '\0') {
            logbook = arg + 10;
            continue;
        }
        if (std::strcmp(arg, "--logbook") == 0 || std::strcmp(arg, "--logbook=") == 0)
            return usageError("option '--logbook' requires a FILE: --logbook=FILE");
        if (std::strcmp(arg, "--no-logbook") == 0) {
            noLogbook = true;
            continue;
        }
        if (arg[0] != '-' || arg[1] == '\0')
            continue; // a log, or - for standard input
        if (isOneOf(arg, qtOptionsWithValue, std::size(qtOptionsWithValue))) {
            platformGiven = platformGiven || std::strncmp(arg + (arg[1] == '-'), "-platform", 9) == 0;
            if (!std::strchr(arg, '='))
                ++i; // its value
            continue;
        }
        if (isOneOf(arg, qtOptions, std::size(qtOptions)))
            continue;
        return usageError(std::string("unknown option '") + arg + "'");
    }
    // A logbook named wrongly is said before any window opens.
    if (logbook && !noLogbook) {
        LogbookLocation location;
        QString reason;
        if (!LogbookLocation::parse(QFile::decodeName(logbook), location, reason)) {
            std::fprintf(stderr, "altlog-view: %s: %s\n",
                qPrintable(LogbookLocation::shown(QFile::decodeName(logbook))), qPrintable(reason));
            return 2;
        }
    }
    // Without a display Qt would abort with advice to reinstall. A platform
    // named by the user (offscreen, a Xvfb display) is Qt's to choose.
    const auto unset = [](const char *name) { return !std::getenv(name) || !*std::getenv(name); };
    if (!platformGiven && unset("DISPLAY") && unset("WAYLAND_DISPLAY")) {
        // The way out: the same command under a virtual display, quoted so
        // that it can be pasted as it stands.
        QByteArrayList command {"xvfb-run", "-a"};
        for (int i = 0; i < argc; ++i)
            command << QByteArray(argv[i]);
        std::fprintf(stderr,
            "altlog-view: no display to open (DISPLAY and WAYLAND_DISPLAY are not set); run it under a virtual one: "
            "%s\n",
            shellLine(command).constData());
        return 1;
    }
    displayName = std::getenv("DISPLAY");
    QList<std::pair<QtMsgType, QString>> held;
    startupMessages = &held;
    qtHandler = qInstallMessageHandler(startupHandler);
    QApplication app(argc, argv);
    // The display is open: what Qt said meanwhile goes out as it would have.
    qInstallMessageHandler(qtHandler);
    for (const auto &[type, message] : std::as_const(held))
        qtHandler ? qtHandler(type, QMessageLogContext(), message)
                  : (void)std::fprintf(stderr, "%s\n", qPrintable(message));
    startupMessages = nullptr;
    QApplication::setOrganizationName(QStringLiteral("altlog"));
    QApplication::setApplicationName(QStringLiteral("altlog-view"));
    QApplication::setApplicationVersion(QStringLiteral(ALTLOG_VERSION));
    // The desktop entry's name, so that a Wayland compositor finds its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.altlog.AltlogView"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/48.png"));
    icon.addFile(QStringLiteral(":/icons/256.png"));
    QApplication::setWindowIcon(icon);

    if (noLogbook)
        MainWindow::setLogbookFile(QString());
    else if (logbook)
        MainWindow::setLogbookFile(QFile::decodeName(logbook));
    // Told to end, the viewer ends as Quit would, the window and its
    // connections gone, then as the signal would have ended it, so that
    // whoever sent it sees it.
    int endedBy = 0;
    int status = 0;
    {
        QuitSignals quit;
        MainWindow window;
        QObject::connect(&quit, &QuitSignals::received, &window, [&window, &endedBy](int signal) {
            endedBy = signal;
            window.endBySignal();
            // Every loop ends, a dialog's too, whatever was open.
            QCoreApplication::exit(0);
        });
        if (baud != 0)
            window.ports()->setBaud(baud);
        window.show();
        window.openLogs(logOperands(QApplication::arguments()));
        status = QApplication::exec();
    }
    if (endedBy != 0) {
        std::signal(endedBy, SIG_DFL);
        std::raise(endedBy);
    }
    return status;
}
