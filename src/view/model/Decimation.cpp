// SPDX-License-Identifier: GPL-3.0-or-later

#include "Decimation.h"

#include "LogModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

struct Column
{
    bool any = false;
    // Between the first and the last record of a piece drawn in columns: a
    // column without a record there is bridged, not a break in the line.
    bool spanned = false;
    std::int16_t min = 0;
    std::int16_t max = 0;

    void merge(std::int16_t low, std::int16_t high)
    {
        if (!any || low < min)
            min = low;
        if (!any || high > max)
            max = high;
        any = true;
    }
};

double altitudeOf(const ViewRecord &record)
{
    return record.tenths / 10.0;
}

// Each spanned column of columns over [x0, x1] gets the extremes of every
// record of series in it, from the time index.
void columnExtremes(const Series &series, double x0, double x1, std::vector<Column> &columns)
{
    const std::size_t count = columns.size();
    const double width = (x1 - x0) / double(count);
    // Column c holds the whole seconds from its left edge up to, not
    // including, the next; the last column holds x1 too.
    const auto edge = [&](std::size_t c) {
        return c == count ? std::floor(x1) + 1 : std::max(0.0, std::ceil(x0 + width * double(c)));
    };
    for (std::size_t c = 0; c < count; ++c) {
        if (!columns[c].spanned)
            continue;
        TimeIndex::Pair extremes;
        if (series.byTime().range(std::uint64_t(edge(c)), std::uint64_t(edge(c + 1)), extremes))
            columns[c].merge(extremes.first, extremes.second);
    }
}

// The pieces of series with more records in [x0, x1] than columns are
// drawn by column: the columns they span are marked, and each such column
// gets the extremes of every record of the series in it, from the time
// index (columnExtremes). The other pieces are handed to sparse(start, end, lo, hi), their
// records in range being [lo, hi).
template <typename Sparse>
void decimate(const Series &series, double x0, double x1, std::vector<Column> &columns, const Sparse &sparse)
{
    const std::size_t count = columns.size();
    const double width = (x1 - x0) / double(count);
    const auto columnOf = [&](double seconds) {
        return std::min(count - 1, std::size_t(std::max(0.0, std::floor((seconds - x0) / width))));
    };
    bool anyDense = false;
    for (std::size_t p = 0; p < series.pieces(); ++p) {
        const std::size_t start = series.pieceStart(p), end = series.pieceEnd(p);
        const std::size_t lo = firstAtOrAfter(series, start, end, x0);
        // Just past x1: the first record after it.
        const std::size_t hi = firstAtOrAfter(series, lo, end, std::nextafter(x1, x1 + 1));
        if (hi - lo <= count) {
            sparse(start, end, lo, hi);
            continue;
        }
        anyDense = true;
        // The piece goes on past the edges when records lie beyond them.
        const std::size_t first = lo > start ? 0 : columnOf(series.at(lo).seconds);
        const std::size_t last = hi < end ? count - 1 : columnOf(series.at(hi - 1).seconds);
        for (std::size_t c = first; c <= last; ++c)
            columns[c].spanned = true;
    }
    if (anyDense)
        columnExtremes(series, x0, x1, columns);
}

// The nearest record to (x, y) of the track records [start, end), sorted by
// time, drawn at (seconds - zero, (tenths - ground) / 10), looking at those
// within window seconds of x, or else the one on each side.
void nearestIn(const Series &track, std::size_t start, std::size_t end, const Shift &shift, double x, double y,
    double xScale, double yScale, double window, long &best, double &bestDistance)
{
    const std::size_t lo = firstAtOrAfter(track, start, end, x + shift.zero - window);
    const std::size_t hi = firstAtOrAfter(track, lo, end, x + shift.zero + window);
    const std::size_t from = lo > start ? lo - 1 : lo;
    const std::size_t to = std::min(end, hi + 1);
    for (std::size_t i = from; i < to; ++i) {
        const ViewRecord &record = track.at(i);
        const double dx = (record.seconds - shift.zero - x) * xScale;
        const double dy = ((record.tenths - shift.groundTenths) / 10.0 - y) * yScale;
        const double distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = long(i);
        }
    }
}

} // namespace

std::size_t firstAtOrAfter(const Series &series, std::size_t from, std::size_t to, double seconds)
{
    std::size_t lo = from, hi = to;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (series.at(mid).seconds < seconds)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

Plot plotOf(const LogModel &model, double x0, double x1, int columnCount)
{
    Plot plot;
    if (columnCount <= 0 || !(x1 > x0))
        return plot;
    const double width = (x1 - x0) / columnCount;
    const auto centre = [&](std::size_t c) { return x0 + width * (double(c) + 0.5); };

    // The track.
    std::vector<Column> columns(static_cast<std::size_t>(columnCount));
    const Series &track = model.track();
    decimate(track, x0, x1, columns, [&](std::size_t start, std::size_t end, std::size_t lo, std::size_t hi) {
        // One record beyond each edge, so that the line runs to the edge.
        const std::size_t from = lo > start ? lo - 1 : lo;
        const std::size_t to = hi < end ? hi + 1 : hi;
        if (to <= from)
            return;
        std::vector<QPointF> line;
        line.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) {
            const ViewRecord &record = track.at(i);
            line.emplace_back(record.seconds, altitudeOf(record));
        }
        plot.lines.push_back(std::move(line));
    });
    std::vector<QPointF> run;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!columns[c].spanned) {
            if (!run.empty())
                plot.lines.push_back(std::move(run));
            run.clear();
            continue;
        }
        if (!columns[c].any)
            continue;
        run.emplace_back(centre(c), columns[c].min / 10.0);
        if (columns[c].max != columns[c].min)
            run.emplace_back(centre(c), columns[c].max / 10.0);
    }
    if (!run.empty())
        plot.lines.push_back(std::move(run));

    // The spikes: never joined, so pieces do not matter to them, only how
    // many there are. A log of garbage has tens of thousands of pieces of
    // a spike or two, which drawn one by one cost a redraw seconds.
    const Series &spikes = model.spikes();
    std::vector<std::pair<std::size_t, std::size_t>> inRange;
    std::size_t spikesInRange = 0;
    for (std::size_t p = 0; p < spikes.pieces(); ++p) {
        const std::size_t lo = firstAtOrAfter(spikes, spikes.pieceStart(p), spikes.pieceEnd(p), x0);
        const std::size_t hi = firstAtOrAfter(spikes, lo, spikes.pieceEnd(p), std::nextafter(x1, x1 + 1));
        if (hi > lo)
            inRange.emplace_back(lo, hi);
        spikesInRange += hi - lo;
    }
    if (spikesInRange <= 2 * columns.size()) {
        for (const auto &[lo, hi] : inRange)
            for (std::size_t i = lo; i < hi; ++i)
                plot.spikes.emplace_back(spikes.at(i).seconds, altitudeOf(spikes.at(i)));
        return plot;
    }
    std::vector<Column> spikeColumns(static_cast<std::size_t>(columnCount));
    for (Column &column : spikeColumns)
        column.spanned = true;
    columnExtremes(spikes, x0, x1, spikeColumns);
    for (std::size_t c = 0; c < spikeColumns.size(); ++c) {
        if (!spikeColumns[c].any)
            continue;
        plot.spikes.emplace_back(centre(c), spikeColumns[c].min / 10.0);
        if (spikeColumns[c].max != spikeColumns[c].min)
            plot.spikes.emplace_back(centre(c), spikeColumns[c].max / 10.0);
    }
    return plot;
}

long nearestTrackRecord(const LogModel &model, double x, double y, double xScale, double yScale, double window)
{
    const Series &track = model.track();
    long best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t p = 0; p < track.pieces(); ++p)
        nearestIn(
            track, track.pieceStart(p), track.pieceEnd(p), Shift {}, x, y, xScale, yScale, window, best, bestDistance);
    return best;
}

std::pair<std::size_t, std::size_t> flightWithMargins(const LogModel &model, std::size_t flight, std::uint32_t margin)
{
    const Series &track = model.track();
    const auto [first, end] = model.flightTrack(flight);
    const std::size_t piece = track.pieceOf(first);
    const Flight &f = model.flights()[flight];
    // Whole seconds: from start - margin, up to and with end + margin.
    const double before = double(f.startClock()) - margin;
    const double after = double(f.endClock()) + margin + 1;
    // Nor into a neighbouring flight: its airborne records are its own, and
    // drawn in this flight's colour they would read as this flight's.
    std::size_t from = track.pieceStart(piece), to = track.pieceEnd(piece);
    if (flight > 0)
        from = std::max(from, model.flightTrack(flight - 1).second);
    if (flight + 1 < model.flights().size())
        to = std::min(to, model.flightTrack(flight + 1).first);
    return {firstAtOrAfter(track, from, first, before), firstAtOrAfter(track, end, to, after)};
}

long nearestInSlice(const Series &track, std::size_t from, std::size_t to, const Shift &shift, double x, double y,
    double xScale, double yScale, double window, double &distance)
{
    long best = -1;
    distance = std::numeric_limits<double>::infinity();
    nearestIn(track, from, to, shift, x, y, xScale, yScale, window, best, distance);
    return best;
}

std::vector<QPointF> plotOfSlice(
    const Series &track, std::size_t from, std::size_t to, const Shift &shift, double x0, double x1, int columnCount)
{
    std::vector<QPointF> line;
    if (columnCount <= 0 || !(x1 > x0) || from >= to)
        return line;
    const auto count = std::size_t(columnCount);
    const std::size_t lo = firstAtOrAfter(track, from, to, x0 + shift.zero);
    const std::size_t hi = firstAtOrAfter(track, lo, to, std::nextafter(x1 + shift.zero, x1 + shift.zero + 1));
    const auto pointOf = [&shift](const ViewRecord &r) {
        return QPointF(r.seconds - shift.zero, (r.tenths - shift.groundTenths) / 10.0);
    };
    if (hi - lo <= count) {
        // One record beyond each edge, so that the line runs to the edge.
        const std::size_t first = lo > from ? lo - 1 : lo;
        const std::size_t last = hi < to ? hi + 1 : hi;
        line.reserve(last - first);
        for (std::size_t i = first; i < last; ++i)
            line.push_back(pointOf(track.at(i)));
        return line;
    }
    // Each column's lowest and highest, in one pass: within a flight the
    // times never fall, so the columns come in order.
    const double width = (x1 - x0) / double(count);
    line.reserve(2 * count);
    std::size_t column = count;
    std::int16_t low = 0, high = 0;
    const auto flush = [&] {
        if (column == count)
            return;
        const double x = x0 + width * (double(column) + 0.5);
        line.emplace_back(x, (low - shift.groundTenths) / 10.0);
        if (high != low)
            line.emplace_back(x, (high - shift.groundTenths) / 10.0);
    };
    for (std::size_t i = lo; i < hi; ++i) {
        const ViewRecord &r = track.at(i);
        const auto c
            = std::min(count - 1, std::size_t(std::max(0.0, std::floor((r.seconds - shift.zero - x0) / width))));
        if (c != column) {
            flush();
            column = c;
            low = high = r.tenths;
        } else {
            low = std::min(low, r.tenths);
            high = std::max(high, r.tenths);
        }
    }
    flush();
    return line;
}
