// SPDX-License-Identifier: GPL-3.0-or-later

// Drives the logbook offscreen for bench/run view.
//   altlog-logbook-bench enter LOG
//       LOG entered into a new logbook, the entering alone (the entry made
//       from the model, and its transaction), against LOG's own open (read
//       into the model with its flights): "enter open" median ms of 5

#include "LogLoader.h"
#include "LogModel.h"
#include "Logbook.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

int enter(const QString &path)
{
    std::vector<double> entering, opening;
    QTemporaryDir dir;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        LogModel model;
        QString error;
        const LoadCanceller cancel;
        const LoadResult result = loadPath(path, model, cancel, error);
        opening.push_back(msSince(timer));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "altlog-logbook-bench: %s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
        Logbook logbook;
        QString reason;
        if (logbook.open(dir.filePath(QStringLiteral("enter-%1.sqlite").arg(i)), reason) != Logbook::Failure::None) {
            std::fprintf(stderr, "altlog-logbook-bench: %s\n", qPrintable(reason));
            return 1;
        }
        timer.start();
        LogbookEntry entry;
        entry.digest = result.digest;
        entry.path = path;
        entry.name = path;
        entry.size = result.bytes;
        entry.date = QDateTime::currentDateTime();
        entry.source = QStringLiteral("file");
        entry.rules = model.rules();
        entry.flights = model.flights();
        if (!logbook.enter(entry, reason)) {
            std::fprintf(stderr, "altlog-logbook-bench: %s\n", qPrintable(reason));
            return 1;
        }
        entering.push_back(msSince(timer));
    }
    std::printf("%.1f %.1f\n", median(entering), median(opening));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "enter") == 0)
        return enter(QString::fromLocal8Bit(argv[2]));
    std::fputs("usage: altlog-logbook-bench enter LOG\n", stderr);
    return 2;
}
