// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef VIEWSUPPORT_H
#define VIEWSUPPORT_H

// What the viewer's tests share: logs made by hand, the sample opened and
// waited for, a table's cells by their field's key, the altlog outputs they
// are held to, and a pseudo-terminal standing in for a logger.

#include "Files.h"
#include "LogGen.h"
#include "Process.h"
#include "Pty.h"
#include "TestLogbooks.h"

#include "CompareTab.h"
#include "CompareTableModel.h"
#include "FlightChart.h"
#include "FlightFields.h"
#include "FlightsTableModel.h"
#include "LiveLink.h"
#include "LogLoader.h"
#include "LogModel.h"
#include "Logbook.h"
#include "LogbookLocation.h"
#include "LogbookWords.h"
#include "MainWindow.h"
#include "PortController.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <termios.h>

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
QT_CHARTS_USE_NAMESPACE
#endif

struct Point
{
    long seconds;
    int tenths;
};
using Points = std::vector<Point>;

inline std::string logOf(const Points &points)
{
    std::string log;
    for (const Point &p : points) {
        const int raw = p.tenths + 8192;
        log += loggen::entry(int(p.seconds / 3600), int(p.seconds / 60 % 60), int(p.seconds % 60), raw / 64, raw % 64);
    }
    return log;
}

// A log whose flights settings move: a ground at 38 m from 10:00:00; a
// climb at 10:02:01 to 90 m, down to 41 m at 10:02:40 and held there to
// 10:02:50 (3 m over the ground: in the air at Above 2, on the ground at
// Above 5), up to 100 m at 10:03:20 and down to 38 m at 10:06:40; a lone
// 120 m record at 10:09:10 (a spike at Spike 50, a flight at Spike 100);
// and a third flight from 10:11:41 (90 m) to 10:14:10. At Above 5 flights
// 1 (records 121 to 158) and 2 (173 to 374); at Above 2 one flight.
inline std::string fliersLog()
{
    const long start = 10 * 3600;
    // Heights in tenths at these seconds from 10:00:00, a line between
    // each two, a record a second.
    const std::vector<std::pair<long, int>> at {{0, 380}, {120, 380}, {121, 900}, {160, 410}, {170, 410}, {200, 1000},
        {400, 380}, {549, 380}, {550, 1200}, {551, 380}, {700, 380}, {701, 900}, {850, 380}, {900, 380}};
    Points points;
    for (std::size_t i = 0; i + 1 < at.size(); ++i)
        for (long t = at[i].first; t < at[i + 1].first; ++t)
            points.push_back({start + t,
                int(at[i].second
                    + (at[i + 1].second - at[i].second) * (t - at[i].first) / (at[i + 1].first - at[i].first))});
    points.push_back({start + at.back().first, at.back().second});
    return logOf(points);
}

inline std::unique_ptr<LogModel> modelOf(const std::string &log)
{
    auto model = std::make_unique<LogModel>();
    QByteArray bytes = QByteArray::fromStdString(log);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::atomic<bool> cancel {false};
    loadLog(buffer, *model, cancel);
    return model;
}

// A device that gives its bytes, then fails, as a card with a bad sector.
class FailingDevice : public QIODevice
{
public:
    FailingDevice(QByteArray bytes, qint64 failAt)
        : m_bytes(std::move(bytes))
        , m_failAt(failAt)
    {
        open(QIODevice::ReadOnly);
    }
    [[nodiscard]] bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        if (m_at >= m_failAt) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = std::min(size, m_failAt - m_at);
        std::memcpy(data, m_bytes.constData() + m_at, std::size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_failAt;
    qint64 m_at = 0;
};

inline const QString sample = QStringLiteral(ALTLOG_SOURCE_DIR "/examples/flight.log");

// Where a value lands in the chart's viewport.
inline QPoint viewPoint(FlightChart &chart, double seconds, double altitude)
{
    return chart.mapFromScene(chart.chart()->mapToScene(chart.chart()->mapToPosition(QPointF(seconds, altitude))));
}

// A chart of model in a window of its own, on screen before it is clicked.
inline bool shown(FlightChart &chart, const LogModel *model)
{
    chart.resize(800, 500);
    chart.show();
    chart.setModel(model);
    return QTest::qWaitForWindowExposed(&chart);
}

inline QStringList row(QTableView *table, int r)
{
    QStringList values;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        values << table->model()->index(r, c).data().toString();
    return values;
}

// The cell of a flights or Compare table that shows key's value: found by
// the field's key, never by a place, which a new column would move.
inline QString cell(QTableView *table, int r, const char *key)
{
    const QAbstractItemModel *model = table->model();
    int column = -1;
    if (const auto *flights = qobject_cast<const FlightsTableModel *>(model))
        column = flights->columnOf(key);
    else if (const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(model))
        column = qobject_cast<const CompareTableModel *>(proxy->sourceModel())->columnOf(key);
    return column < 0 ? QStringLiteral("<no %1>").arg(QLatin1String(key)) : model->index(r, column).data().toString();
}

// A row of the flights table in the order of altlog -F's text table.
inline QStringList asAltlogRow(QTableView *table, int r)
{
    std::vector<const FlightField *> text;
    for (const FlightField &field : flightFields)
        if (field.textRank >= 0 && field.setting == 0)
            text.push_back(&field);
    std::sort(
        text.begin(), text.end(), [](const FlightField *a, const FlightField *b) { return a->textRank < b->textRank; });
    QStringList values;
    for (const FlightField *field : text)
        values << cell(table, r, field->key);
    return values;
}

// The rows of altlog -F's text table: fields parted by two spaces or more.
inline QList<QStringList> flightRows(const QByteArray &table)
{
    QList<QStringList> rows;
    const QList<QByteArray> lines = table.split('\n');
    for (int i = 2; i + 2 < lines.size(); ++i)
        rows << QString::fromUtf8(lines.at(i)).trimmed().split(QRegularExpression(QStringLiteral("\\s{2,}")));
    return rows;
}

inline long secondsOfHours(const QByteArray &hours)
{
    return std::lround(hours.toDouble() * 3600);
}

// What a flight's curve in the Compare tab must show, from altlog's own
// output: every record of recordsCsv (altlog -f csv) from a minute before
// the flight's start to a minute after its end, at its time from the start
// and its height over the ground of flightCsv (a row of altlog -F -f csv).
// For a log whose clock never steps back near the flight.
inline std::vector<QPointF> fromTheLaunch(const QByteArray &recordsCsv, const QByteArray &flightCsv)
{
    const QList<QByteArray> flight = flightCsv.split(',');
    const long start = secondsOfHours(flight.at(2)), end = secondsOfHours(flight.at(3));
    const double ground = flight.at(7).toDouble();
    std::vector<QPointF> points;
    for (const QByteArray &line : recordsCsv.split('\n').mid(1)) {
        const QList<QByteArray> record = line.split(',');
        if (record.size() != 2)
            continue;
        const long t = secondsOfHours(record.at(0));
        if (t >= start - 60 && t <= end + 60)
            points.emplace_back(double(t - start), std::round((record.at(1).toDouble() - ground) * 10) / 10);
    }
    return points;
}

inline std::vector<QPointF> rounded(std::vector<QPointF> points)
{
    for (QPointF &p : points)
        p.setY(std::round(p.y() * 10) / 10);
    return points;
}

inline QByteArray csvLine(const QByteArray &csv, int line)
{
    return csv.split('\n').at(line) + '\n';
}

inline QByteArray poppler(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// A window on screen at 1200 by 700 with the pseudo-terminal's slave open
// as a port in its current tab.
inline bool showWithPort(MainWindow &window, const Pty &pty)
{
    if (pty.master < 0)
        return false;
    window.resize(1200, 700);
    window.show();
    return QTest::qWaitForWindowExposed(&window) && window.ports()->open(pty.path(), 9600);
}

// Records whose bytes a cooked line would change or act on: 0x03 (Ctrl-C),
// 0x04 (Ctrl-D), 0x0D (a carriage return), 0x11 and 0x13 (XON, XOFF) and
// 0x7F (delete), in the time, the altitude and the bytes the rule ignores,
// behind runs of up to four sync bytes.
inline std::string awkwardRecords(int count, int fromSecond)
{
    static const std::uint8_t awkward[] = {0x03, 0x04, 0x0D, 0x11, 0x13, 0x7F};
    std::string log;
    for (int i = 0; i < count; ++i) {
        const int t = fromSecond + i;
        loggen::Fields f;
        f.hour = 0x0D;
        f.min = std::uint8_t(t / 60 % 60);
        f.sec = std::uint8_t(t % 60);
        f.alt1 = std::uint8_t(130 + i % 2);
        f.alt2 = awkward[i % 4];
        f.count1 = awkward[i % 6];
        f.count2 = awkward[(i + 1) % 6];
        f.flag = awkward[(i + 2) % 6];
        f.crc = 0x7F;
        log += loggen::syncRun(std::size_t(1 + i % 4)) + loggen::record(f);
    }
    return log;
}

inline QString writeFile(const QString &path, const std::string &bytes)
{
    writeFile(QFile::encodeName(path), bytes);
    return path;
}

// The text of a PDF's page, or of all its pages with page 0.
inline QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args {QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return QString::fromUtf8(poppler(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-")));
}

// The command lines printed in text, one argument a line with " \"
// continuations, each joined back into the one line a shell reads.
inline QStringList printedCommands(const QString &text)
{
    QStringList commands;
    QString command;
    bool inside = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!inside && line != QLatin1String("altlog \\"))
            continue;
        // A long command runs on over a page's end: its footer and the
        // blank lines around it are no arguments.
        if (line.isEmpty() || line.startsWith(QLatin1String("altlog-view ")))
            continue;
        inside = true;
        const bool more = line.endsWith(QLatin1String(" \\"));
        command += (command.isEmpty() ? QString() : QStringLiteral(" ")) + (more ? line.chopped(2) : line);
        if (!more) {
            commands << command;
            command.clear();
            inside = false;
        }
    }
    return commands;
}

// A line of text as a comparison sees it whatever the layout wrapped.
inline QString unspaced(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Whether the line of the pseudo-terminal has been made raw by its reader.
inline bool lineIsRaw(int master)
{
    termios now;
    return ::tcgetattr(master, &now) == 0 && !(now.c_lflag & ICANON);
}

// Sends bytes to the pseudo-terminal in pieces that its buffer takes, each
// once the link has read the one before.
inline bool sendAll(const Pty &pty, const LiveLink &link, const std::string &bytes)
{
    const qint64 before = link.bytes();
    for (std::size_t at = 0; at < bytes.size(); at += 2048) {
        if (!pty.write(bytes.substr(at, 2048)))
            return false;
        const qint64 want = before + qint64(std::min(bytes.size(), at + 2048));
        QElapsedTimer waited;
        waited.start();
        while (link.bytes() < want && waited.elapsed() < 10000)
            QTest::qWait(5);
        if (link.bytes() < want)
            return false;
    }
    return true;
}

// A log's bytes as the logbook enters a file read from path: its flights
// found with rules, dated now.
inline LogbookEntry entryOf(const QString &path, const std::string &bytes, const FlightRules &rules = {})
{
    const auto model = modelOf(bytes);
    model->setRules(rules);
    LogbookEntry entry;
    entry.digest = QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256);
    entry.path = path;
    entry.name = QFileInfo(path).fileName();
    entry.size = qint64(bytes.size());
    entry.date = QDateTime::currentDateTime();
    entry.source = QStringLiteral("file");
    entry.takeFlights(*model);
    return entry;
}

// A flier's word stored on a flight as it stands, as a window that has just
// read it would: the flight's own word record, made or changed.
inline Logbook::Write storeWord(
    Logbook &logbook, qint64 flight, const QString &field, const QString &text, QString &reason)
{
    LogbookWordNow now;
    return logbook.setWord(logbook.wordKey(flight, field), text, now, reason);
}

// A log's word (its date, site or notes) stored, as a window that has just
// read the log would.
inline Logbook::Write storeLogWord(
    Logbook &logbook, const QString &digest, const QString &column, const QString &text, QString &reason)
{
    LogbookWordKey key;
    key.log = logbook.logOf(QByteArray::fromHex(digest.toLatin1()));
    key.digest = digest;
    key.field = column;
    key.version = logbook.logVersion(key.log);
    LogbookWordNow now;
    return logbook.setLogColumn(key, text, now, reason);
}

// Each flight's words of field as its cell shows them, in the order the
// flights flew, read apart from the table's model: the texts of the word
// records that share a record with it, its own first, the others marked
// with the flight they were typed on.
inline QStringList wordsShown(const Logbook &logbook, const QString &field)
{
    QStringList shown;
    LogbookWords words;
    QString reason;
    if (!words.read(logbook.database(), {}, LogbookWords::fieldOf(field), false, reason))
        return {reason};
    QSqlQuery flights(logbook.database());
    if (!flights.exec(QStringLiteral("SELECT id, log_id, first_record, last_record FROM flights "
                                     "ORDER BY log_id, first_record, id")))
        return {flights.lastError().text()};
    while (flights.next()) {
        const qint64 id = flights.value(0).toLongLong(), log = flights.value(1).toLongLong();
        const bool placed = !flights.value(2).isNull();
        QStringList texts;
        for (const LogbookWord *word : words.shownOn(log, id, placed, flights.value(2).toLongLong(),
                 flights.value(3).toLongLong(), LogbookWords::fieldOf(field)))
            if (!word->text.isEmpty())
                texts << (word->ownOf(id, placed, flights.value(2).toLongLong(), flights.value(3).toLongLong())
                        ? word->text
                        : word->typedOn());
        shown << texts.join(QStringLiteral(" | "));
    }
    return shown;
}

// The words of a log shown in its row: sharing no record with its flights.
inline QStringList wordsAdrift(const Logbook &logbook, qint64 log)
{
    LogbookWords words;
    QString reason;
    if (!words.read(logbook.database(), {log}, -1, true, reason))
        return {reason};
    QStringList adrift;
    for (const LogbookWord *word : words.adriftOf(log))
        adrift << word->typedOn(true);
    return adrift;
}

// Every word record as it stands, a line each in the order of its id:
// what no entering may change.
inline QStringList wordRecords(const QSqlDatabase &db)
{
    QStringList records;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT id, log_id, field, first_record, last_record, flight_id, start_seconds, "
                                   "text, folded, version FROM words ORDER BY id")))
        return {query.lastError().text()};
    while (query.next()) {
        QStringList values;
        for (int c = 0; c < 10; ++c)
            values << (query.value(c).isNull() ? QStringLiteral("NULL") : query.value(c).toString());
        records << values.join(QLatin1Char('|'));
    }
    return records;
}

// Opens paths in window and waits until every one is read; false if that
// takes longer than 20 s.
inline bool openAndWait(MainWindow &window, const QStringList &paths)
{
    window.openLogs(paths);
    return QTest::qWaitFor([&window] { return !window.isLoading(); }, 20000);
}

// What every test of the viewer sets up: a folder of its own, the
// settings, recent files and captures in folders of the test's own, which
// it clears at its end, and a logbook in its folder.
class ViewFixture
{
protected:
    // The settings in a folder of the test's own, and a logbook of the
    // suite's own, never the user's nor another suite's.
    void useTestFolders()
    {
        QStandardPaths::setTestModeEnabled(true);
        MainWindow::setLogbookFile(logbookAt(QStringLiteral("logbook.sqlite")));
    }
    // A logbook of its own for the windows that follow: a log another test
    // gave other settings opens with them from a shared one.
    void freshLogbook()
    {
        static int made = 0;
        MainWindow::setLogbookFile(logbookAt(QStringLiteral("logbook-%1.sqlite").arg(++made)));
    }
    // The logbook a test names, on the engine the suite runs on.
    [[nodiscard]] QString logbookAt(const QString &name) const { return TestLogbooks::at(m_dir, name); }
    // No capture can be made: a file where the captures folder would be,
    // until removeCaptures().
    static void blockCaptures()
    {
        removeCaptures();
        QDir().mkpath(QFileInfo(PortController::captureFolder()).path());
        writeFile(PortController::captureFolder(), "x");
    }
    // The captures folder, or the file a test put in its place.
    static void removeCaptures()
    {
        QFile::remove(PortController::captureFolder());
        QDir(PortController::captureFolder()).removeRecursively();
    }

    QTemporaryDir m_dir;
};

// Another program holding a logbook's write lock, as sqlite3's BEGIN
// IMMEDIATE does, until release() or its end; it reads the logbook too.
class LogbookHolder
{
public:
    LogbookHolder(const QString &path, const QString &name)
        : m_name(name)
    {
        LogbookLocation location;
        QString reason;
        if (LogbookLocation::parse(path, location, reason) && location.isServer()) {
            // Another club member's write, holding the logbook's lock.
            m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            location.applyTo(m_db);
            QSqlQuery query(m_db);
            m_held = m_db.open() && query.exec(QStringLiteral("SET search_path TO altlog"))
                && query.exec(QStringLiteral("BEGIN"))
                && query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('altlog'))"));
            return;
        }
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        m_db.setDatabaseName(path);
        m_held = m_db.open() && QSqlQuery(m_db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~LogbookHolder()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    LogbookHolder(const LogbookHolder &) = delete;
    LogbookHolder &operator=(const LogbookHolder &) = delete;
    [[nodiscard]] bool holds() const { return m_held; }
    bool release()
    {
        m_held = !QSqlQuery(m_db).exec(QStringLiteral("COMMIT"));
        return !m_held;
    }
    // One value a query gives.
    [[nodiscard]] QVariant value(const QString &sql) const
    {
        QSqlQuery query(m_db);
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    }

private:
    QString m_name;
    QSqlDatabase m_db;
    bool m_held = false;
};

// The polylines a plot draws.
using Lines = std::vector<std::vector<QPointF>>;

// Answers the dialogs that come up, one by one, as the user would: each
// answer gets the modal dialog in front and says whether it answered.
class DialogAnswers : public QObject
{
public:
    using Answer = std::function<bool(QWidget *)>;
    explicit DialogAnswers(std::vector<Answer> answers)
        : m_answers(std::move(answers))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && m_next < m_answers.size() && m_answers[m_next](modal))
                ++m_next;
        });
        m_timer.start();
    }
    [[nodiscard]] std::size_t answered() const { return m_next; }

private:
    std::vector<Answer> m_answers;
    std::size_t m_next = 0;
    QTimer m_timer;
};

Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(std::vector<std::vector<QPointF>>)

#endif
