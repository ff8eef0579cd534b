// SPDX-License-Identifier: GPL-3.0-or-later

// Drives the logbook offscreen for bench/run view.
//   altlog-logbook-bench enter LOG [URL]
//       LOG entered into a new logbook (or the server's at URL, the log
//       removed from it first), the entering alone (the entry made
//       from the model, and its transaction), against LOG's own open (from
//       the first byte read to its tab drawn at 1600x900, as
//       altlog-view-bench open), and then entered again with a maximum of
//       120 s, its flights matched to the kept ones and written anew:
//       "enter open again" median ms of 5
//   altlog-logbook-bench build LOG LOGBOOK
//       a season's logbook made once, at LOGBOOK: LOG's flights entered as
//       10,000 logs (each its own digest, 50 a day from the 1st of March),
//       with models, trims and notes typed on their flights; prints its flights
//       and its bytes a flight
//   altlog-logbook-bench copy LOGBOOK URL
//       the season at LOGBOOK copied to the server's logbook at URL, made
//       empty first; prints its flights and the server's bytes a flight
//   altlog-logbook-bench tab LOGBOOK
//       the Logbook tab at 1600x900: made and drawn with its chart, a
//       keystroke in the filter to the table drawn again, the chart of
//       every flight drawn, and a click on a heading to the table sorted
//       and drawn again, by the indexed duration and by any column at worst:
//       "open keystroke chart sort worst-sort" median ms
//   altlog-logbook-bench check LOGBOOK
//       SQLite's quick_check of every page of LOGBOOK, read-only, as the
//       window's worker runs it once the window is up: median ms of 5

#include "LogLoader.h"
#include "LogModel.h"
#include "LogTab.h"
#include "Logbook.h"
#include "LogbookChart.h"
#include "LogbookColumns.h"
#include "LogbookCopy.h"
#include "LogbookFile.h"
#include "LogbookTab.h"
#include "LogbookTableModel.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The logbook at file opened, or why not said.
bool opened(Logbook &logbook, const QString &file)
{
    QString reason;
    if (logbook.open(file, reason) == Logbook::Failure::None)
        return true;
    std::fprintf(stderr, "altlog-logbook-bench: %s\n", qPrintable(reason));
    return false;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

int enter(const QString &path, const QString &server)
{
    std::vector<double> entering, opening, reentering;
    QTemporaryDir dir;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto model = std::make_unique<LogModel>();
        QString error;
        const LoadCanceller cancel;
        const LoadResult result = loadPath(path, *model, cancel, error);
        LogTab tab(path, std::move(model));
        tab.resize(1600, 900);
        tab.grab();
        opening.push_back(msSince(timer));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "altlog-logbook-bench: %s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
        Logbook logbook;
        if (!opened(logbook, server.isEmpty() ? dir.filePath(QStringLiteral("enter-%1.sqlite").arg(i)) : server))
            return 1;
        QString reason;
        if (const qint64 kept = logbook.logOf(result.digest); kept >= 0 && !logbook.removeLog(kept, reason)) {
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
        entry.takeFlights(tab.model());
        if (logbook.enter(entry, reason) != Logbook::Write::Stored) {
            std::fprintf(stderr, "altlog-logbook-bench: %s\n", qPrintable(reason));
            return 1;
        }
        entering.push_back(msSince(timer));
        // The flier sets a maximum: the log's flights found again, each
        // keeping its row's id and columns.
        FlightRules maxed = tab.model().rules();
        maxed.roundMaxSeconds = 120;
        tab.setRules(maxed);
        entry.takeFlights(tab.model());
        timer.start();
        if (logbook.enter(entry, reason) != Logbook::Write::Stored) {
            std::fprintf(stderr, "altlog-logbook-bench: %s\n", qPrintable(reason));
            return 1;
        }
        reentering.push_back(msSince(timer));
    }
    std::printf("%.1f %.1f %.1f\n", median(entering), median(opening), median(reentering));
    return 0;
}

// The season's flights, and its bytes a flight.
int describe(const QString &file)
{
    Logbook logbook;
    if (!opened(logbook, file))
        return 1;
    qlonglong flights = 0;
    {
        QSqlQuery count(logbook.database());
        if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM flights")) || !count.next())
            return 1;
        flights = count.value(0).toLongLong();
    }
    logbook.close();
    std::printf("%lld %.0f\n", flights, double(QFileInfo(file).size()) / double(std::max<qlonglong>(1, flights)));
    return 0;
}

// The season copied to a server, its schema made anew.
int copy(const QString &file, const QString &server)
{
    Logbook season, club;
    if (!opened(club, server))
        return 1;
    {
        QSqlQuery drop(club.database());
        if (!drop.exec(QStringLiteral("DROP SCHEMA altlog CASCADE")))
            return 1;
    }
    club.close();
    QString reason;
    if (!opened(season, file) || !opened(club, server))
        return 1;
    if (!copyLogbook(season, club, reason)) {
        std::fprintf(stderr, "altlog-logbook-bench: %s\n", qPrintable(reason));
        return 1;
    }
    QSqlQuery size(club.database());
    if (!size.exec(QStringLiteral("VACUUM ANALYZE")) // the planner's statistics, as autovacuum would make them
        || !size.exec(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM flights), (SELECT sum(pg_total_relation_size(c.oid)) "
                           "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE n.nspname = 'altlog' AND c.relkind = 'r')"))
        || !size.next())
        return 1;
    const double flights = size.value(0).toDouble();
    std::printf("%.0f %.0f\n", flights, size.value(1).toDouble() / std::max(1.0, flights));
    return 0;
}

int build(const QString &path, const QString &file)
{
    if (QFileInfo::exists(file))
        return describe(file);
    LogModel model;
    QString error;
    const LoadCanceller cancel;
    const LoadResult result = loadPath(path, model, cancel, error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "altlog-logbook-bench: %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    Logbook logbook;
    QString reason;
    if (!opened(logbook, file + QStringLiteral(".tmp")))
        return 1;
    const QDate first(2026, 3, 1);
    for (int i = 0; i < 10000; ++i) {
        LogbookEntry entry;
        entry.digest = QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256);
        entry.path
            = QStringLiteral("/home/flier/logs/%1-%2.log").arg(first.addDays(i / 50).toString(Qt::ISODate)).arg(i % 50);
        entry.name = QFileInfo(entry.path).fileName();
        entry.size = result.bytes;
        entry.date = QDateTime(first.addDays(i / 50), QTime(9, 0).addSecs(i % 50 * 600));
        entry.source = QStringLiteral("file");
        entry.takeFlights(model);
        if (logbook.enter(entry, reason) != Logbook::Write::Stored) {
            std::fprintf(stderr, "altlog-logbook-bench: %s\n", qPrintable(reason));
            return 1;
        }
    }
    // The flier's words, as a season fills them in: a record of their own
    // each, anchored on its flight's records, folded as the viewer stores
    // them so that Find finds them (these words are ASCII, which lower()
    // folds).
    QSqlQuery query(logbook.database());
    const auto words = [&query](const char *field, const char *text) {
        return query.exec(QStringLiteral("INSERT INTO words (log_id, field, first_record, last_record, start_seconds, "
                                         "text, folded) SELECT log_id, '%1', first_record, last_record, "
                                         "start_seconds, %2, lower(%2) FROM flights WHERE %2 <> ''")
                              .arg(QLatin1String(field), QLatin1String(text)));
    };
    if (!words("model",
            "CASE id % 5 WHEN 0 THEN 'Ahi' WHEN 1 THEN 'Blue Dart' WHEN 2 THEN 'F1A-7' WHEN 3 THEN 'Lisa' ELSE '' END")
        || !words("trim", "CASE WHEN id % 3 = 0 THEN 'dt 3 min, wing +1' ELSE '' END")
        || !words("notes", "CASE WHEN id % 11 = 0 THEN 'good air after the rain' ELSE '' END")
        || !query.exec(QStringLiteral("SELECT COUNT(*) FROM flights")) || !query.next()) {
        std::fprintf(stderr, "altlog-logbook-bench: the flier's columns: failed\n");
        return 1;
    }
    query.finish();
    // The write-ahead log folded back, so that the file's size is all of it.
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !query.exec(QStringLiteral("VACUUM"))) {
        std::fprintf(stderr, "altlog-logbook-bench: vacuum: failed\n");
        return 1;
    }
    query.finish();
    logbook.close();
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(file + QStringLiteral(".tmp") + QLatin1String(suffix));
    if (!QFile::rename(file + QStringLiteral(".tmp"), file))
        return 1;
    return describe(file);
}

int tab(const QString &file)
{
    Logbook logbook;
    if (!opened(logbook, file))
        return 1;
    std::vector<double> opening, typing, charting, sorting, worst;
    QElapsedTimer timer;
    for (int i = 0; i < 5; ++i) {
        timer.start();
        LogbookTab shown(&logbook);
        shown.resize(1600, 900);
        shown.grab();
        opening.push_back(msSince(timer));
        if (i == 0 && shown.tableModel()->rowCount() < 200000) {
            std::fprintf(
                stderr, "altlog-logbook-bench: %s: %d flights\n", qPrintable(file), shown.tableModel()->rowCount());
            return 1;
        }
        // A word typed and taken back, a letter at a time: each keystroke
        // to the table drawn again.
        for (const char *text : {"a", "ah", "ahi", "ah", "a", "", "r", "ra", "rai", "rain"}) {
            timer.start();
            shown.filterBox()->setText(QString::fromLatin1(text));
            shown.table()->viewport()->grab();
            typing.push_back(msSince(timer));
        }
        shown.filterBox()->clear();
        timer.start();
        shown.drawChart();
        shown.chart()->grab();
        charting.push_back(msSince(timer));
        // Every column's heading clicked, one way and the other.
        for (int c = 0; c < shown.tableModel()->columnCount(); ++c)
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                timer.start();
                shown.table()->sortByColumn(c, order);
                shown.table()->viewport()->grab();
                const double ms = msSince(timer);
                worst.push_back(ms);
                const QString key = QLatin1String(logbookColumns()[std::size_t(c)].key);
                if (key == QLatin1String("duration"))
                    sorting.push_back(ms);
            }
    }
    std::printf("%.1f %.1f %.1f %.1f %.1f\n", median(opening), median(typing), median(charting), median(sorting),
        *std::max_element(worst.begin(), worst.end()));
    return 0;
}

int check(const QString &file)
{
    std::vector<double> checking;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        int code = 0;
        QString reason;
        if (LogbookFile::check(file, code, reason) != LogbookFile::Pages::Whole) {
            std::fprintf(stderr, "altlog-logbook-bench: %s: %s\n", qPrintable(file), qPrintable(reason));
            return 1;
        }
        checking.push_back(msSince(timer));
    }
    std::printf("%.1f\n", median(checking));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "enter") == 0)
        return enter(QString::fromLocal8Bit(argv[2]), argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    if (argc == 4 && std::strcmp(argv[1], "copy") == 0)
        return copy(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "build") == 0)
        return build(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "tab") == 0)
        return tab(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "check") == 0)
        return check(QString::fromLocal8Bit(argv[2]));
    std::fputs(
        "usage: altlog-logbook-bench enter LOG [URL] | build LOG LOGBOOK | copy LOGBOOK URL | tab LOGBOOK\n", stderr);
    return 2;
}
