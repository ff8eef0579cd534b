// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookChart.h"

#include "FlightFields.h"
#include "LogbookQuery.h"
#include "LogbookRows.h"
#include "LogbookWords.h"
#include "TextFormat.h"
#include "TimeText.h"

#include <QHash>
#include <QMouseEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolTip>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace {

// Beyond so many models the rest share a series: a legend of hundreds
// shows none of them.
constexpr int maxSeries = 12;

// Keys are compared by their characters, as equal literals in two files may have different
// addresses. A duration is read in seconds and drawn in minutes.
bool isDuration(const char *key)
{
    return std::strcmp(key, "duration") == 0;
}

bool isRate(const char *key)
{
    return std::strcmp(key, "glide_sink") == 0;
}

} // namespace

// show() puts a key into its SQL as a column's name and keeps the pointer, so a key has to be a
// real column of flights and a literal that lives as long as the program.
const std::vector<const char *> &LogbookChart::numberKeys()
{
    static const std::vector<const char *> keys
        = {"duration", "max_height", "launch_height", "height_at_max", "glide_sink"};
    return keys;
}

// What is neither a duration nor a rate is taken for metres: a key with another unit needs a case
// of its own here and in describe(). A key without a field is named by itself.
QString LogbookChart::numberName(const char *key)
{
    const FlightField *field = flightField(key);
    const QString label = field ? QString::fromLatin1(field->label) : QString::fromLatin1(key);
    return isDuration(key) ? tr("%1 (minutes)").arg(label)
        : isRate(key)      ? tr("%1 (m/s)").arg(label)
                           : tr("%1 (m)").arg(label);
}

// The axes are made once and stay for the chart's life; show() replaces the series, attaches them
// to these axes and sets new ranges.
LogbookChart::LogbookChart(QWidget *parent)
    : QChartView(new QChart, parent)
    , m_points(new LogbookPoints(chart()))
{
    setRenderHint(QPainter::Antialiasing);
    // Without tracking, Qt reports moves only while a button is held, and hovering would name no
    // flight.
    setMouseTracking(true);
    chart()->legend()->setAlignment(Qt::AlignRight);
    auto *dates = new QDateTimeAxis(chart());
    dates->setFormat(QStringLiteral("yyyy-MM-dd"));
    dates->setTitleText(tr("date"));
    chart()->addAxis(dates, Qt::AlignBottom);
    auto *numbers = new QValueAxis(chart());
    chart()->addAxis(numbers, Qt::AlignLeft);
    // The points follow the plot when the axes move it.
    connect(chart(), &QChart::plotAreaChanged, this, [this] { m_points->update(); });
}

QStringList LogbookChart::seriesNames() const
{
    QStringList names;
    for (const QAbstractSeries *series : chart()->series())
        names << series->name();
    return names;
}

// All rows are read into locals before a series is removed, so a read that fails returns with the
// series and points drawn before still there.
bool LogbookChart::show(const QSqlDatabase &db, const LogbookQuery &query, const char *key, QString &reason)
{
    // The connection is kept by name, and describe() looks it up again: a QSqlDatabase held here
    // would keep the connection in use when it is to be removed.
    m_connection = db.connectionName();
    m_key = key;
    // Each log's date as its local midnight, worked out once a log: a
    // date parsed once a flight cost a third of the chart.
    std::unordered_map<qint64, double> midnights;
    {
        // The date's text, read by Qt: SQL engines count days each their
        // own way.
        LogbookRows logs(db, QStringLiteral("SELECT id, substr(logged_on, 1, 10) FROM logs"));
        while (logs.ok() && logs.next()) {
            const QDate date = QDate::fromString(QString::fromLatin1(logs.text(1)), Qt::ISODate);
            // A log whose date cannot be read counts from 0, the start of 1970, so its flights
            // still get a point.
            midnights.emplace(logs.integer(0), date.isValid() ? double(date.startOfDay().toMSecsSinceEpoch()) : 0.0);
        }
        // next() is false at the end of the rows and on a failure alike; only the error tells them
        // apart.
        if (!logs.error().isEmpty()) {
            reason = logs.error();
            return false;
        }
    }
    // The flights' models, from their own records, else the earliest
    // record each shows.
    LogbookWords models;
    if (!models.read(db, {}, LogbookWords::fieldOf(QStringLiteral("model")), false, reason))
        return false;
    const int modelField = LogbookWords::fieldOf(QStringLiteral("model"));
    // fromWhere() fills these while the SQL is put together, so they can be bound only once rows
    // is made.
    QVariantList values;
    // Read through SQLite itself on SQLite: a season is 200,000 rows. The key is one
    // of numberKeys(), never the flier's text.
    LogbookRows rows(db,
        QStringLiteral("SELECT f.id, f.log_id, f.start_seconds, f.first_record, f.last_record, f.\"%1\"")
                .arg(QLatin1String(key))
            + query.fromWhere(values));
    if (!rows.ok() || !rows.bind(values)) {
        reason = rows.error();
        return false;
    }
    const double scale = isDuration(key) ? 1.0 / 60 : 1.0;
    std::vector<LogbookPoint> found;
    QStringList seriesModels;
    QHash<QString, int> seriesOf;
    while (rows.next()) {
        // Skipped before its model is looked up, so a model whose flights all lack this number
        // takes no series and no place in the legend.
        if (rows.isNull(5))
            continue;
        const auto midnight = midnights.find(rows.integer(1));
        const std::vector<const LogbookWord *> shown = models.shownOn(
            rows.integer(1), rows.integer(0), !rows.isNull(3), rows.integer(3), rows.integer(4), modelField);
        // A word may be there with an empty text: the first that says something names the model.
        // Where none does, the empty name gathers the flights under "no model".
        const auto first
            = std::find_if(shown.begin(), shown.end(), [](const LogbookWord *word) { return !word->text.isEmpty(); });
        const QString model = first == shown.end() ? QString() : (*first)->text;
        auto series = seriesOf.constFind(model);
        if (series == seriesOf.constEnd()) {
            // The first 12 models met take series 0 to 11. A 13th takes 12 and is not added to
            // seriesModels, and so does each one after it; seriesOf still remembers them all.
            const int index = seriesModels.size() < maxSeries ? int(seriesModels.size()) : maxSeries;
            if (index < maxSeries)
                seriesModels << model;
            series = seriesOf.insert(model, index);
        }
        // A flight that starts at second 36000 and lasts 90 seconds is placed 36,000,000 ms after
        // its log's midnight, at a height of 1.5 minutes.
        found.push_back(
            {rows.integer(0), (midnight == midnights.end() ? 0.0 : midnight->second) + double(rows.integer(2)) * 1000,
                rows.number(5) * scale, *series});
    }
    if (!rows.error().isEmpty()) {
        reason = rows.error();
        return false;
    }
    chart()->removeAllSeries();
    // More models than names means that some share series 12. The name added here gives that
    // series its place; being empty, it would read as "no model" if the index were not tested
    // first below.
    if (seriesOf.size() > seriesModels.size())
        seriesModels << QString();
    std::vector<QColor> colours;
    for (int s = 0; s < seriesModels.size(); ++s) {
        // An empty series carries the colour, the legend and the axes; the
        // overlay draws its points.
        auto *series = new QScatterSeries(chart());
        series->setName(s == maxSeries      ? tr("other models")
                : seriesModels[s].isEmpty() ? tr("no model")
                                            : seriesModels[s]);
        chart()->addSeries(series);
        for (QAbstractAxis *axis : chart()->axes())
            series->attachAxis(axis);
        // The chart's theme colours a series as it is added, so the colour is read only now. Its
        // place in colours is the series number each point carries.
        colours.push_back(series->color());
    }
    double x0 = std::numeric_limits<double>::max(), x1 = std::numeric_limits<double>::lowest();
    // Both start at 0, so the axis includes zero: heights of 40 and 60 give 0 to 63, the top
    // raised by a twentieth of 60. A negative sink lowers the bottom.
    double y1 = 0, y0 = 0;
    for (const LogbookPoint &point : found) {
        x0 = std::min(x0, point.x);
        x1 = std::max(x1, point.x);
        y0 = std::min(y0, point.y);
        y1 = std::max(y1, point.y);
    }
    // Without a point x0 is still above x1, a range turned round; the last thirty days stand in
    // for it.
    if (found.empty()) {
        x0 = double(QDateTime::currentDateTime().addDays(-30).toMSecsSinceEpoch());
        x1 = double(QDateTime::currentMSecsSinceEpoch());
        y1 = 1;
    }
    // A day either side, and a twentieth above.
    const double day = 86400000.0;
    // The rectangle holds values, not pixels: its top is the lowest number and its bottom the
    // highest. The 0.5 keeps it from being flat when every number is 0.
    const QRectF range(QPointF(x0 - day, y0), QPointF(x1 + day, y1 + std::max((y1 - y0) / 20, 0.5)));
    const QList<QAbstractAxis *> across = chart()->axes(Qt::Horizontal);
    const QList<QAbstractAxis *> up = chart()->axes(Qt::Vertical);
    if (!across.isEmpty()) {
        // The cast is unchecked and holds because the constructor adds one axis each way, dates
        // across and numbers up.
        auto *dates = static_cast<QDateTimeAxis *>(across.first());
        dates->setRange(QDateTime::fromMSecsSinceEpoch(qint64(range.left())),
            QDateTime::fromMSecsSinceEpoch(qint64(range.right())));
        // A few days: their ticks fall within a day, which the time tells
        // apart.
        dates->setFormat(range.width() <= 7 * day ? QStringLiteral("MM-dd hh:mm") : QStringLiteral("yyyy-MM-dd"));
    }
    if (!up.isEmpty()) {
        auto *numbers = static_cast<QValueAxis *>(up.first());
        numbers->setRange(range.top(), range.bottom());
        numbers->setTitleText(numberName(key));
    }
    m_points->setValues(range);
    m_points->setPoints(std::move(found), std::move(colours));
    return true;
}

// Read from the logbook at each call, so the text follows an edit made after show(). It is empty
// before the first show() and when the query fails.
QString LogbookChart::describe(qint64 flight) const
{
    if (!m_key)
        return {};
    // false: a closed connection is not opened just for a tooltip.
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.prepare(QStringLiteral("SELECT l.name, substr(l.logged_on, 1, 10), f.flight, f.start_seconds, %2, "
                                      "f.\"%1\" FROM flights f JOIN logs l ON l.id = f.log_id WHERE f.id = ?")
                           .arg(QLatin1String(m_key), LogbookWords::shownFirst(QStringLiteral("model")))))
        return {};
    query.addBindValue(flight);
    if (!query.exec() || !query.next())
        return {};
    // The number as stored, not as drawn: a duration is still in seconds here, as textDuration()
    // takes it.
    const double number = query.value(5).toDouble();
    const QString value = isDuration(m_key) ? QString::fromLatin1(textDuration(std::uint32_t(number)))
        : isRate(m_key)                     ? tr("%1 m/s").arg(number, 0, 'f', 3)
                                            : tr("%1 m").arg(number, 0, 'f', 1);
    const QString model = query.value(4).toString();
    // One arg() call fills all the places in a single pass, so a log's name that holds "%2" is
    // left as it is.
    return tr("%1, flight %2 at %3 on %4%5: %6")
        .arg(query.value(0).toString(), query.value(2).toString(), clockTime(query.value(3).toDouble()),
            query.value(1).toString(), model.isEmpty() ? QString() : tr(" (%1)").arg(model), value);
}

// Gives a place in points(), not a flight's id; below 0 where no point is near. The points are
// looked up in scene coordinates, hence the mapping.
int LogbookChart::flightAt(const QPoint &at) const
{
    return m_points->pointAt(mapToScene(at), 6);
}

QPoint LogbookChart::placeOf(qint64 flight) const
{
    const auto &all = points();
    const auto found
        = std::find_if(all.begin(), all.end(), [flight](const LogbookPoint &point) { return point.flight == flight; });
    return found == all.end() ? QPoint() : mapFromScene(m_points->placeOf(*found));
}

void LogbookChart::mouseMoveEvent(QMouseEvent *event)
{
    QChartView::mouseMoveEvent(event);
    const int index = flightAt(event->pos());
    if (index < 0) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(mapToGlobal(event->pos()), describe(points()[std::size_t(index)].flight), this);
}

void LogbookChart::mousePressEvent(QMouseEvent *event)
{
    QChartView::mousePressEvent(event);
    // Another button counts as no point, so only a left click chooses a flight.
    const int index = event->button() == Qt::LeftButton ? flightAt(event->pos()) : -1;
    if (index >= 0)
        emit flightChosen(points()[std::size_t(index)].flight);
}

void LogbookChart::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    m_points->update();
}
