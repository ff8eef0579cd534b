// SPDX-License-Identifier: GPL-3.0-or-later

// Drives the viewer's library offscreen for bench/run.
//   altlog-view-bench load LOG     read LOG into the model, time index
//                                  included; prints the model's bytes per
//                                  record, and the time index's KiB
//   altlog-view-bench render LOG   the first render of a new chart at
//                                  1600x900 into an image, median ms of 9
//   altlog-view-bench redraw LOG   a zoom or a pan, and the redraw that
//                                  follows, median ms of 40
// The log is read once, before any timing.

#include "FlightChart.h"
#include "LogLoader.h"
#include "LogModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool load(const char *path, LogModel &model)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "altlog-view-bench: %s: %s\n", path, qPrintable(file.errorString()));
        return false;
    }
    const std::atomic<bool> cancel {false};
    const LoadResult result = loadLog(file, model, cancel);
    if (!result.error.isEmpty()) {
        std::fprintf(stderr, "altlog-view-bench: %s: %s\n", path, qPrintable(result.error));
        return false;
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Draws the chart into an image, as a screen would show it.
void render(FlightChart &chart)
{
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    chart.render(&painter);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: altlog-view-bench load|render|redraw LOG\n", stderr);
        return 2;
    }
    const char *mode = argv[1];
    if (std::strcmp(mode, "load") == 0) {
        LogModel model;
        if (!load(argv[2], model))
            return 1;
        std::printf("%.2f %zu\n", double(model.bytes()) / double(std::max<std::size_t>(1, model.recordCount())),
            model.timeIndexBytes() / 1024);
        return 0;
    }
    QApplication app(argc, argv);
    LogModel model;
    if (!load(argv[2], model))
        return 1;
    std::vector<double> times;
    QElapsedTimer timer;
    if (std::strcmp(mode, "render") == 0) {
        for (int i = 0; i < 9; ++i) {
            FlightChart chart;
            chart.resize(1600, 900);
            timer.start();
            chart.setModel(&model);
            render(chart);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    } else if (std::strcmp(mode, "redraw") == 0) {
        FlightChart chart;
        chart.resize(1600, 900);
        chart.setModel(&model);
        render(chart);
        const QRectF whole = chart.range();
        for (int i = 0; i < 40; ++i) {
            // Alternately zoom in around a point and pan across the log.
            const double f = (i % 10 + 1) / 11.0;
            const double width = i % 2 ? whole.width() / 3 : whole.width();
            const double x0 = whole.left() + (whole.width() - width) * f;
            timer.start();
            chart.setRange(x0, x0 + width, whole.top(), whole.bottom());
            render(chart);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    } else {
        std::fprintf(stderr, "altlog-view-bench: unknown mode '%s'\n", mode);
        return 2;
    }
    std::printf("%.3f\n", median(times));
    return 0;
}
