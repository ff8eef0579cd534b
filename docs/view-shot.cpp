// SPDX-License-Identifier: GPL-3.0-or-later

// Renders the viewer's window on a log into a PNG, through the viewer's own
// library, for the README: the log read, its flight shaded and listed, and
// two marks set on the climb; or, with --compare, the Compare tab with
// every flight of the logs checked.
//   altlog-view-shot LOG OUT.png|OUT.pdf
//   altlog-view-shot --compare LOG... OUT.png

#include "CompareTab.h"
#include "Exporter.h"
#include "FlightChart.h"
#include "LogModel.h"
#include "LogTab.h"
#include "MainWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <cstdio>
#include <cstring>

namespace {

// The first track record at or after seconds.
long recordAt(const LogModel &model, std::uint32_t seconds)
{
    const Series &track = model.track();
    for (std::size_t i = 0; i < track.size(); ++i)
        if (track.at(i).seconds >= seconds)
            return long(model.validIndexOfTrack(i));
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool compare = argc >= 4 && std::strcmp(argv[1], "--compare") == 0;
    if (argc != 3 && !compare) {
        std::fputs("usage: altlog-view-shot LOG OUT.png|OUT.pdf\n"
                   "       altlog-view-shot --compare LOG... OUT.png\n",
            stderr);
        return 2;
    }
    QApplication app(argc, argv);
    // Recent files of a user's own are not touched.
    QApplication::setOrganizationName(QStringLiteral("altlog-view-shot"));
    MainWindow window;
    window.resize(1024, 700);
    window.show();
    QEventLoop wait;
    QObject::connect(&window, &MainWindow::idle, &wait, &QEventLoop::quit);
    QStringList logs;
    for (int i = compare ? 2 : 1; i < argc - 1; ++i)
        logs << QString::fromLocal8Bit(argv[i]);
    window.openLogs(logs);
    if (window.isLoading())
        wait.exec();
    const QString out = QString::fromLocal8Bit(argv[argc - 1]);
    if (compare) {
        CompareTab *tab = window.showCompare();
        for (int row = 0; row < tab->tableModel()->rowCount(); ++row)
            tab->setChecked(row, true);
        // The picture shows the tab, not where the log lay.
        window.statusBar()->clearMessage();
        QApplication::processEvents();
        if (!window.grab().save(out, "PNG")) {
            std::fprintf(stderr, "altlog-view-shot: cannot write %s\n", argv[argc - 1]);
            return 1;
        }
        return 0;
    }
    LogTab *tab = window.currentTab();
    if (!tab) {
        std::fprintf(stderr, "altlog-view-shot: %s could not be read\n", argv[1]);
        return 1;
    }
    const LogModel &model = tab->model();
    if (!model.flights().empty()) {
        // The climb after the launch, marked from its foot to its top.
        const Flight &flight = model.flights().front();
        tab->chart()->setMark(0, recordAt(model, flight.startSeconds));
        tab->chart()->setMark(1, recordAt(model, flight.startSeconds + 240));
        tab->flightsTable()->selectRow(0);
    }
    QApplication::processEvents();
    // A .pdf is the flight cards, with the same marks, and a round's
    // maximum of 40 minutes, whose line the card draws.
    if (out.endsWith(QLatin1String(".pdf"))) {
        tab->maxBox()->setValue(2400);
        return window.exporter()->write(Exporter::Cards, out) ? 0 : 1;
    }
    if (!window.grab().save(out, "PNG")) {
        std::fprintf(stderr, "altlog-view-shot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
