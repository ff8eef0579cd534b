// SPDX-License-Identifier: GPL-3.0-or-later

// Drives the viewer's library offscreen for bench/run.
//   altlog-view-bench load LOG     read LOG into the model, time index
//                                  included; prints the model's bytes per
//                                  record, and the time index's KiB
//   altlog-view-bench render LOG   the first render of a new chart at
//                                  1600x900 into an image, median ms of 9
//   altlog-view-bench redraw LOG   a zoom or a pan, and the redraw that
//                                  follows, median ms of 40
//   altlog-view-bench open LOG     from the first byte read to the tab
//                                  drawn once with both tables filled, and
//                                  the model's load alone: median ms of 5
//   altlog-view-bench heights LOG  from a new height in the spin box to the
//                                  tab drawn again, and setRules' own pass
//                                  over the records: median ms of 6
//   altlog-view-bench live LOG     LOG's bytes written as fast as they go
//                                  into a pseudo-terminal that a live tab
//                                  reads, its capture written: MB/s, and
//                                  the longest gap in ms between ticks of
//                                  a 10 ms timer on the interface thread
//   altlog-view-bench bare LOG     the same zooms and pans as redraw, and
//                                  the first render as render, on a bare
//                                  QChartView at the same size with the
//                                  same axes, one antialiased QLineSeries a
//                                  line the log's chart draws, holding its
//                                  points at that range, and the spikes a
//                                  QScatterSeries, all built before the
//                                  timing: "redraw render" median ms
//   altlog-view-bench layers LOG   what each overlay of a redraw of the
//                                  whole log costs drawn alone: the
//                                  flights' shading and the readout of two
//                                  marks, median ms of 40 (the curves and
//                                  axes are the bare chart's)
//   altlog-view-bench spikes LOG   a log of many spikes: the first byte
//                                  to the tab drawn, and the model's load
//                                  alone (medians of 5),
//                                  a zoom and its redraw (median of 40),
//                                  the bare chart's at the same ranges with
//                                  no spikes at all, the tab destroyed as
//                                  on quitting and the bare chart's, in ms;
//                                  and the spikes' count
//   altlog-view-bench compare LOG  the 20 longest flights laid over each
//                                  other, a zoom and the redraw, median ms
//                                  of 40; then the same for each of them
//                                  alone, summed
// Elsewhere the log is read once, before any timing.

#include "ChartFrame.h"
#include "CompareChart.h"
#include "Decimation.h"
#include "FlightChart.h"
#include "FlightShading.h"
#include "LiveLink.h"
#include "LogLoader.h"
#include "LogModel.h"
#include "LogTab.h"
#include "ReadoutBox.h"

#include <QDoubleSpinBox>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>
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

// Lays the chart out as a window would be, without a screen: a chart never
// shown has no plot area, and draws next to nothing.
void place(ZoomChart &chart)
{
    chart.setAttribute(Qt::WA_DontShowOnScreen);
    chart.resize(1600, 900);
    chart.show();
    QApplication::processEvents();
}

// Draws the chart into an image, as a screen would show it, after the
// layout that its last change asked for.
void render(ZoomChart &chart)
{
    QApplication::processEvents();
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    chart.render(&painter);
}

// Across what the chart showed at first: zoomed in to a third at ten
// places, and out again, 40 ranges.
std::vector<QRectF> zoomRanges(const QRectF &whole)
{
    std::vector<QRectF> ranges;
    for (int i = 0; i < 40; ++i) {
        const double f = (i % 10 + 1) / 11.0;
        const double width = i % 2 ? whole.width() / 3 : whole.width();
        const double x0 = whole.left() + (whole.width() - width) * f;
        ranges.emplace_back(QPointF(x0, whole.top()), QPointF(x0 + width, whole.bottom()));
    }
    return ranges;
}

// Zooms the chart through zoomRanges(), and the median ms of a zoom and its
// redraw.
double zooms(ZoomChart &chart)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (const QRectF &range : zoomRanges(chart.range())) {
        timer.start();
        chart.setRange(range.left(), range.right(), range.top(), range.bottom());
        if (!getenv("NORENDER"))
            render(chart);
        else
            QApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

// What the log's chart shows at a range: its points, its time labels and
// its altitude axis, taken from the chart itself.
struct Shown
{
    Plot plot;
    std::vector<std::pair<QString, double>> labels;
    double y0, y1, tick;
};

Shown shownAt(FlightChart &chart, const LogModel &model, const QRectF &range)
{
    chart.setRange(range.left(), range.right(), range.top(), range.bottom());
    QApplication::processEvents();
    Shown shown;
    shown.plot = plotOf(model, range.left(), range.right(), chart.plotColumns());
    auto *time = qobject_cast<QCategoryAxis *>(chart.chart()->axes(Qt::Horizontal).value(0));
    for (const QString &label : time->categoriesLabels())
        shown.labels.emplace_back(label, time->endValue(label));
    auto *altitude = qobject_cast<QValueAxis *>(chart.chart()->axes(Qt::Vertical).value(0));
    shown.y0 = altitude->min();
    shown.y1 = altitude->max();
    shown.tick = altitude->tickInterval();
    return shown;
}

// A bare Qt Charts view of what the log's chart shows: the reference that
// a redraw is held to.
class BareChart
{
public:
    explicit BareChart(bool spikes = true)
    {
        m_view.setRenderHint(QPainter::Antialiasing);
        QChart *chart = m_view.chart();
        chart->legend()->hide();
        chart->addAxis(m_time, Qt::AlignBottom);
        chart->addAxis(m_altitude, Qt::AlignLeft);
        m_time->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        m_altitude->setLabelFormat(QStringLiteral("%.0f"));
        m_altitude->setTickType(QValueAxis::TicksDynamic);
        m_altitude->setTickAnchor(0);
        if (spikes) {
            m_spikes = new QScatterSeries;
            m_spikes->setMarkerSize(6);
            chart->addSeries(m_spikes);
            m_spikes->attachAxis(m_time);
            m_spikes->attachAxis(m_altitude);
        }
        m_view.setAttribute(Qt::WA_DontShowOnScreen);
        m_view.resize(1600, 900);
        m_view.show();
        QApplication::processEvents();
    }

    // The series hold shown's points, the axes its labels; the range is not
    // set: that is the timed part.
    void fill(const Shown &shown)
    {
        while (m_lines.size() < shown.plot.lines.size()) {
            auto *line = new QLineSeries;
            line->setPen(QPen(QColor(0x1f, 0x6f, 0xb2), 1));
            m_view.chart()->addSeries(line);
            line->attachAxis(m_time);
            line->attachAxis(m_altitude);
            m_lines.push_back(line);
        }
        for (std::size_t i = 0; i < m_lines.size(); ++i)
            m_lines[i]->replace(i < shown.plot.lines.size()
                    ? QList<QPointF>(shown.plot.lines[i].begin(), shown.plot.lines[i].end())
                    : QList<QPointF>());
        if (m_spikes)
            m_spikes->replace(QList<QPointF>(shown.plot.spikes.begin(), shown.plot.spikes.end()));
        for (const QString &label : m_time->categoriesLabels())
            m_time->remove(label);
        for (const auto &[label, at] : shown.labels)
            m_time->append(label, at);
        m_altitude->setTickInterval(shown.tick);
    }
    void show(const QRectF &range, const Shown &shown)
    {
        m_time->setRange(range.left(), range.right());
        m_altitude->setRange(shown.y0, shown.y1);
        QApplication::processEvents();
        QImage image(m_view.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        m_view.render(&painter);
    }

private:
    QChartView m_view;
    QCategoryAxis *m_time = new QCategoryAxis;
    QValueAxis *m_altitude = new QValueAxis;
    QScatterSeries *m_spikes = nullptr; // the chart's
    std::vector<QLineSeries *> m_lines;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs(
            "usage: altlog-view-bench load|render|redraw|bare|layers|open|heights|spikes|compare|live LOG\n", stderr);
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
    if (std::strcmp(mode, "open") == 0 || std::strcmp(mode, "heights") == 0) {
        const QString path = QString::fromLocal8Bit(argv[2]);
        std::vector<double> whole, part;
        QElapsedTimer timer;
        const LoadCanceller cancel;
        QString error;
        if (std::strcmp(mode, "open") == 0) {
            for (int i = 0; i < 5; ++i) {
                timer.start();
                auto model = std::make_unique<LogModel>();
                loadPath(path, *model, cancel, error);
                part.push_back(double(timer.nsecsElapsed()) / 1e6);
                LogTab tab(path, std::move(model));
                tab.resize(1600, 900);
                tab.grab();
                whole.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        } else {
            auto model = std::make_unique<LogModel>();
            loadPath(path, *model, cancel, error);
            LogTab tab(path, std::move(model));
            tab.resize(1600, 900);
            tab.grab();
            LogModel alone;
            loadPath(path, alone, cancel, error);
            for (int i = 0; i < 6; ++i) {
                const double above = i % 2 ? 5.0 : 100.0;
                timer.start();
                alone.setRules(FlightRules {int(above * 10), 500});
                part.push_back(double(timer.nsecsElapsed()) / 1e6);
                timer.start();
                tab.aboveBox()->setValue(above);
                tab.grab();
                whole.push_back(double(timer.nsecsElapsed()) / 1e6);
            }
        }
        if (!error.isEmpty()) {
            std::fprintf(stderr, "altlog-view-bench: %s: %s\n", argv[2], qPrintable(error));
            return 1;
        }
        std::printf("%.3f %.3f\n", median(whole), median(part));
        return 0;
    }
    if (std::strcmp(mode, "spikes") == 0) {
        const QString path = QString::fromLocal8Bit(argv[2]);
        const LoadCanceller cancel;
        QString error;
        QElapsedTimer timer;
        // As open does: the median of five, the first paying for what any
        // first window pays.
        std::vector<double> opens, loads;
        std::unique_ptr<LogTab> tab;
        const LogModel *shownModel = nullptr;
        std::uint64_t spikes = 0;
        for (int i = 0; i < 5; ++i) {
            tab.reset();
            timer.start();
            auto model = std::make_unique<LogModel>();
            loadPath(path, *model, cancel, error);
            if (!error.isEmpty()) {
                std::fprintf(stderr, "altlog-view-bench: %s: %s\n", argv[2], qPrintable(error));
                return 1;
            }
            loads.push_back(double(timer.nsecsElapsed()) / 1e6);
            spikes = model->spikeCount();
            shownModel = model.get();
            tab = std::make_unique<LogTab>(path, std::move(model));
            tab->resize(1600, 900);
            tab->grab();
            opens.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double opened = median(opens), loaded = median(loads);
        tab->setAttribute(Qt::WA_DontShowOnScreen);
        tab->show();
        QApplication::processEvents();
        FlightChart &chart = *tab->chart();
        const QRectF whole = chart.range();
        const std::vector<QRectF> ranges = zoomRanges(whole);
        std::vector<Shown> shown;
        for (const QRectF &range : ranges)
            shown.push_back(shownAt(chart, *shownModel, range));
        chart.setRange(whole.left(), whole.right(), whole.top(), whole.bottom());
        render(chart);
        const double redraw = zooms(chart);
        timer.start();
        tab.reset();
        const double quit = double(timer.nsecsElapsed()) / 1e6;
        auto bare = std::make_unique<BareChart>(false);
        std::vector<double> bareTimes;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            bare->fill(shown[i]);
            timer.start();
            bare->show(ranges[i], shown[i]);
            bareTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        timer.start();
        bare.reset();
        const double bareQuit = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%.3f %.3f %.3f %.3f %.3f %.3f %llu\n", opened, loaded, redraw, median(bareTimes), quit, bareQuit,
            static_cast<unsigned long long>(spikes));
        return 0;
    }
    if (std::strcmp(mode, "live") == 0) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "altlog-view-bench: %s: %s\n", argv[2], qPrintable(file.errorString()));
            return 1;
        }
        const QByteArray bytes = file.readAll();
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
            std::perror("altlog-view-bench: posix_openpt");
            return 1;
        }
        const QTemporaryDir captures;
        LogTab tab(QString::fromLocal8Bit(::ptsname(master)), std::make_unique<LogModel>());
        tab.setAttribute(Qt::WA_DontShowOnScreen);
        tab.resize(1600, 900);
        tab.show();
        QApplication::processEvents();
        LinkRefusal refusal;
        if (!tab.connectLink({tab.path(), 4000000, captures.path()}, refusal)) {
            std::fprintf(stderr, "altlog-view-bench: %s\n", qPrintable(refusal.reason));
            return 1;
        }
        QElapsedTimer clock, tick;
        double longest = 0;
        QTimer ticks;
        ticks.setInterval(10);
        QEventLoop done;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, double(tick.nsecsElapsed()) / 1e6);
            tick.start();
            if (tab.link()->bytes() == bytes.size() || !tab.link()->isOpen())
                done.quit();
        });
        clock.start();
        tick.start();
        ticks.start();
        // The logger: as fast as the line takes it.
        std::thread logger([&bytes, master] {
            for (qint64 at = 0; at < bytes.size();) {
                const ssize_t wrote
                    = ::write(master, bytes.constData() + at, std::size_t(std::min<qint64>(65536, bytes.size() - at)));
                if (wrote <= 0)
                    return;
                at += wrote;
            }
        });
        done.exec();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        logger.join();
        const bool whole = tab.link()->bytes() == bytes.size();
        tab.disconnectLink();
        ::close(master);
        if (!whole) {
            std::fprintf(stderr, "altlog-view-bench: the tab took %lld of %lld bytes\n", tab.link()->bytes(),
                qint64(bytes.size()));
            return 1;
        }
        std::printf("%.2f %.1f\n", double(bytes.size()) / 1e6 / seconds, longest);
        return 0;
    }
    LogModel model;
    if (!load(argv[2], model))
        return 1;
    std::vector<double> times;
    QElapsedTimer timer;
    if (std::strcmp(mode, "render") == 0) {
        for (int i = 0; i < 9; ++i) {
            FlightChart chart;
            place(chart);
            timer.start();
            chart.setModel(&model);
            render(chart);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    } else if (std::strcmp(mode, "redraw") == 0) {
        FlightChart chart;
        place(chart);
        chart.setModel(&model);
        render(chart);
        // Alternately zoom in around a point and pan across the log.
        times.push_back(zooms(chart));
    } else if (std::strcmp(mode, "bare") == 0) {
        FlightChart chart;
        place(chart);
        chart.setModel(&model);
        render(chart);
        const QRectF whole = chart.range();
        std::vector<QRectF> ranges = zoomRanges(whole);
        std::vector<Shown> shown;
        for (const QRectF &range : ranges)
            shown.push_back(shownAt(chart, model, range));
        BareChart bare;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            bare.fill(shown[i]);
            timer.start();
            bare.show(ranges[i], shown[i]);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // The first render: the series filled from ready points, attached
        // and rendered, at the whole log.
        const Shown first = shownAt(chart, model, whole);
        std::vector<double> firsts;
        for (int i = 0; i < 9; ++i) {
            timer.start();
            BareChart fresh;
            fresh.fill(first);
            fresh.show(whole, first);
            firsts.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("%.3f %.3f\n", median(times), median(firsts));
        return 0;
    } else if (std::strcmp(mode, "layers") == 0) {
        FlightChart chart;
        place(chart);
        chart.setModel(&model);
        render(chart);
        // Two marks on the track, for the readout.
        if (model.track().size() > 1) {
            chart.setMark(0, long(model.validIndexOfTrack(0)));
            chart.setMark(1, long(model.validIndexOfTrack(model.track().size() - 1)));
        }
        const ChartFrame frame = chart.frame();
        FlightShading::Spans flights;
        for (const Flight &flight : model.flights())
            flights.emplace_back(flight.startSeconds, flight.endSeconds);
        const Plot drawn = plotOf(model, chart.range().left(), chart.range().right(), chart.plotColumns());
        QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
        std::vector<double> shading, readout;
        for (int i = 0; i < 40; ++i) {
            QPainter painter(&image);
            timer.start();
            FlightShading::paint(painter, frame, flights, false);
            shading.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.start();
            ReadoutBox::paint(painter, frame, chart.marks().readoutLines(), drawn, {}, Qt::darkGreen);
            readout.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("%.3f %.3f\n", median(shading), median(readout));
        return 0;
    } else if (std::strcmp(mode, "compare") == 0) {
        std::vector<std::size_t> flights(model.flights().size());
        for (std::size_t i = 0; i < flights.size(); ++i)
            flights[i] = i;
        const std::size_t n = std::min<std::size_t>(20, flights.size());
        std::partial_sort(flights.begin(), flights.begin() + long(n), flights.end(),
            [&model](std::size_t a, std::size_t b) { return model.flights()[a].records > model.flights()[b].records; });
        std::vector<CompareCurve> curves;
        for (std::size_t i = 0; i < n; ++i)
            curves.push_back({&model, flights[i], QString::number(i), comparePen(i)});
        CompareChart chart;
        place(chart);
        chart.setCurves(curves, true);
        render(chart);
        const double all = zooms(chart);
        double alone = 0;
        for (const CompareCurve &curve : curves) {
            // At the range and width of all of them, so that each draws as
            // many columns as it does among the others.
            const QRectF range = chart.range();
            CompareChart one;
            place(one);
            one.setCurves({curve}, false);
            one.setRange(range.left(), range.right(), range.top(), range.bottom());
            render(one);
            alone += zooms(one);
        }
        std::printf("%.3f %.3f %zu\n", all, alone, n);
        return 0;
    } else {
        std::fprintf(stderr, "altlog-view-bench: unknown mode '%s'\n", mode);
        return 2;
    }
    std::printf("%.3f\n", median(times));
    return 0;
}
