// SPDX-License-Identifier: GPL-3.0-or-later

// altlog-view: shows the flights of binary altitude logs.

#include "MainWindow.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {

const char helpText[] = "usage: altlog-view [LOG]...\n"
                        "Show the altitude of binary altitude logs over time, one tab a log.\n"
                        "\n"
                        "Every record that altlog reports is drawn, at any zoom. Flights are shaded\n"
                        "and listed beside the chart with the log's summary. The wheel zooms, a\n"
                        "dragged rectangle zooms into it, the middle button and the arrow keys pan,\n"
                        "Home fits. A click sets mark A, a shift-click mark B: the status bar gives\n"
                        "the time, the height and the rate between them.\n"
                        "\n"
                        "      --help     show this help and exit\n"
                        "      --version  show the version and exit\n";

// Answered before any window exists, so that they work without a display.
int printText(const char *text)
{
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::perror("altlog-view: write error");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return printText(helpText);
        if (std::strcmp(argv[i], "--version") == 0)
            return printText("altlog-view " ALTLOG_VERSION "\n");
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("altlog"));
    QApplication::setApplicationName(QStringLiteral("altlog-view"));
    QApplication::setApplicationVersion(QStringLiteral(ALTLOG_VERSION));

    QStringList logs;
    bool operands = false;
    for (const QString &arg : QApplication::arguments().mid(1)) {
        if (!operands && arg == QLatin1String("--")) {
            operands = true;
            continue;
        }
        logs << arg;
    }
    MainWindow window;
    window.show();
    window.openLogs(logs);
    return QApplication::exec();
}
