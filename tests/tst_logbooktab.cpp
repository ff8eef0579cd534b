// SPDX-License-Identifier: GPL-3.0-or-later

// The Logbook tab over a small season: its filter, dates and sort against
// the same rows found by SQL written apart (instr, not LIKE), its chart's
// points against a query, its csv against the rows shown, a flight opened
// again from its row, and the model through QAbstractItemModelTester.

#include "ViewSupport.h"

#include "LogTab.h"
#include "Logbook.h"
#include "LogbookChart.h"
#include "LogbookCsv.h"
#include "LogbookTab.h"
#include "LogbookTableModel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolTip>

namespace {

// One log to enter in the season. bytes is owned because it is generated at run time; the other
// members point at literals. date is ISO text with a time, parsed by initTestCase, and name is
// both the file's name on disk and what the filter finds as the log's name.
struct SeasonLog
{
    const char *name;
    std::string bytes;
    const char *date;
    const char *site;
    const char *notes;
};

// Reads the first column of each row as a number, in the query's order, so it serves for ids as
// well as for counts and single values: SELECT COUNT(*) gives a list of one. The order is kept
// because the tests compare lists, not sets.
QList<qint64> idsOf(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    // Values are bound by position, so the caller passes one for each ? in the SQL, in the same
    // order.
    for (const QVariant &value : values)
        query.addBindValue(value);
    QList<qint64> ids;
    // A query that fails must not look like one that found no rows, or a mistyped expectation
    // would agree with an empty table. The lone -1 makes the comparison fail instead.
    if (!query.exec())
        return {-1};
    while (query.next())
        ids << query.value(0).toLongLong();
    return ids;
}

// The flight ids from the top row down. Comparing this list with idsOf checks filter and sort at
// once.
QList<qint64> shownIds(const LogbookTableModel &model)
{
    QList<qint64> ids;
    for (int r = 0; r < model.rowCount(); ++r)
        ids << model.flightOf(r);
    return ids;
}

// A csv line's cells, quotes undone.
QStringList cellsOf(const QString &line)
{
    // Starts with one empty cell, and each comma outside quotes adds one, so a line with 13 such
    // commas gives 14 cells and a trailing comma still gives its last, empty cell.
    QStringList cells {QString()};
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // This has to come before the plain quote below, or a doubled quote would end the cell. In
        // "say ""hi""" the first quote opens, each pair adds one quote and skips its second
        // character, and the last quote closes: say "hi".
        if (quoted && c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
            cells.last() += c;
            ++i;
        } else if (c == QLatin1Char('"')) {
            // A quote that is not half of a pair only opens or closes; it is not part of the
            // cell's text.
            quoted = !quoted;
        } else if (c == QLatin1Char(',') && !quoted) {
            cells << QString();
        } else {
            cells.last() += c;
        }
    }
    return cells;
}

// A flight f's own word of field, in SQL written apart from the logbook's:
// the text of the record anchored on its records; '' for none.
QString own(const char *field)
{
    // The result is a subquery that refers to f, so it works only inside a query that names
    // flights f. COALESCE matters: without it a flight with no word would give NULL, and both
    // instr() and the sort would treat it otherwise than an empty text. The field is pasted in,
    // not bound, so it takes only names written in this code.
    return QStringLiteral("COALESCE((SELECT w.text FROM words w WHERE w.log_id = f.log_id AND w.field = '%1' "
                          "AND w.first_record = f.first_record AND w.last_record = f.last_record), '')")
        .arg(QLatin1String(field));
}

} // namespace

// Qt Test runs the slots in the order declared, over one logbook filled once in initTestCase, so
// what a test changes is seen by those after it. The date and trim tests put the season back as it
// was. csvIsTheRowsShown leaves one max height at -1.5, and editSurvivesARefresh leaves its note,
// with only the clean-up to follow.
class TestLogbookTab : public QObject, public ViewFixture
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void filterAndSortAreTheQuerys_data();
    void filterAndSortAreTheQuerys();
    void chartPointsAreTheQuerys_data();
    void chartPointsAreTheQuerys();
    void csvIsTheRowsShown();
    void csvTextCells_data();
    void csvTextCells();
    void rowOpensItsFlight();
    void dateEditIsTheLogsAlone();
    void datesAreTyped();
    void dateCellTakesWhatIsTyped_data();
    void dateCellTakesWhatIsTyped();
    void countsSayTheEditsHeld_data();
    void countsSayTheEditsHeld();
    void editSurvivesARefresh();

private:
    // What the rows are in SQL written apart, SQLite's: the logbook
    // itself, or a copy of the server's as it is now.
    QSqlDatabase reference();

    // Open from initTestCase to cleanupTestCase; each test makes its own LogbookTab over it.
    Logbook m_logbook;
    // A handle on m_logbook's own connection, so queries here see what the logbook has stored at
    // once. It has to be let go before the logbook closes.
    QSqlDatabase m_db;
};

// The expected rows are asked for in SQLite's functions and sort order, so a server's logbook is
// copied to an SQLite file first. Each call copies again: an answer holds for the moment of the
// call, and a test that changes rows has to call this after the change.
QSqlDatabase TestLogbookTab::reference()
{
    if (!TestLogbooks::onServer())
        return m_db;
    const QString copy = m_dir.filePath(QStringLiteral("reference.sqlite"));
    const QString name = QStringLiteral("reference");
    // The connection of an earlier call still has the file open under this name. It is closed and
    // removed before the file is written again and the name used again. Queries made on it must be
    // gone by then, as Qt warns of a connection removed while in use; the callers keep theirs
    // local.
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    QString reason;
    // QVERIFY returns without a value, so it cannot stand in a function that returns a database. A
    // failed copy is only warned of here, and the caller's comparison decides.
    if (!m_logbook.backUp(copy, reason))
        qWarning("the server's logbook cannot be copied: %s", qPrintable(reason));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(copy);
    db.open();
    return db;
}

// Builds the season in three steps: the logs are entered, then each log gets its site and notes,
// then each flight gets its model, notes and trim. A skip or failure here keeps the tests after it
// from running.
void TestLogbookTab::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // why() gives the reason the tests cannot run, or an empty text when they can; the reason is
    // shown as that of the skip.
    if (const QString why = TestLogbooks::why(); !why.isEmpty())
        QSKIP(qPrintable(why));
    useTestFolders();
    QString reason;
    QCOMPARE(m_logbook.open(logbookAt(QStringLiteral("season.sqlite")), reason), Logbook::Failure::None);
    // Taken only after open() has succeeded, when there is a connection to share.
    m_db = m_logbook.database();
    // The texts are picked for the filter rows below: % and _ in a log's name, an x in F1Bx2 where
    // a wildcard _ would match, a quote in O'Neil, and "over the lake" in a log's notes, which
    // "lakeside" does not match. The three days differ, so each date bound splits the logs.
    const SeasonLog logs[] = {
        {"may1.log", loggen::days(3), "2026-05-01T10:00:00", "Lakeside", ""},
        {"may2.log", loggen::days(4), "2026-05-02T09:00:00", "F1Bx2 field", "thermals over the lake"},
        {"50%_off.log", loggen::trims(), "2026-05-03T18:00:00", "Hill O'Neil", ""},
    };
    FlightRules launch;
    launch.launchSeconds = 20;
    for (const SeasonLog &log : logs) {
        // The last without a launch window: its launch heights absent, which
        // a sort puts first going up and last coming down on any engine.
        const bool last = &log == &logs[std::size(logs) - 1];
        LogbookEntry entry = entryOf(
            writeFile(m_dir.filePath(QLatin1String(log.name)), log.bytes), log.bytes, last ? FlightRules {} : launch);
        // The entry's date is replaced by a fixed one, so that the rows expected between dates do
        // not depend on when the test runs.
        entry.date = QDateTime::fromString(QLatin1String(log.date), Qt::ISODate);
        QVERIFY2(m_logbook.enter(entry, reason) == Logbook::Write::Stored, qPrintable(reason));
        // The words of a log are stored under its digest written in hex.
        const QString digest = QString::fromLatin1(entry.digest.toHex());
        QCOMPARE(storeLogWord(m_logbook, digest, QStringLiteral("site"), QLatin1String(log.site), reason),
            Logbook::Write::Stored);
        QCOMPARE(storeLogWord(m_logbook, digest, QStringLiteral("notes"), QLatin1String(log.notes), reason),
            Logbook::Write::Stored);
    }
    // The flier's columns, with what SQL and spreadsheets read otherwise.
    const QStringList models {QStringLiteral("Ahi"), QStringLiteral("Blue Dart"), QStringLiteral("50%_off"), QString(),
        QStringLiteral("ahi 2")};
    // As many notes as models, so the two lists step together: each flight with the model Ahi has
    // the note =SUM(A1), and each 50%_off has wing\tip. The csv test relies on the first pair, as
    // its filter keeps Ahi and it then expects a formula among the notes.
    const QStringList notes {QStringLiteral("=SUM(A1)"), QStringLiteral("O'Brien's \"best\" air"),
        QStringLiteral("wing\\tip, +1"), QStringLiteral("@home"), QString()};
    // Ordered by id so that the i-th flight gets the same words on each run.
    const QList<qint64> flights = idsOf(m_db, QStringLiteral("SELECT id FROM flights ORDER BY id"));
    // Eight flights go through the five models once and the first three again, so every text is in
    // use and some models have more than one flight.
    QVERIFY(flights.size() >= 8);
    for (int i = 0; i < flights.size(); ++i) {
        QCOMPARE(storeWord(m_logbook, flights[i], QStringLiteral("model"), models[i % models.size()], reason),
            Logbook::Write::Stored);
        QCOMPARE(storeWord(m_logbook, flights[i], QStringLiteral("notes"), notes[i % notes.size()], reason),
            Logbook::Write::Stored);
        // Flights 0, 3, 6 and so on get an empty trim, the others -2. A step of three against the
        // five models mixes trims and models. The text begins with a minus, which the csv has to
        // guard in this column but not in a number.
        QCOMPARE(
            storeWord(m_logbook, flights[i], QStringLiteral("trim"), i % 3 ? QStringLiteral("-2") : QString(), reason),
            Logbook::Write::Stored);
    }
}

void TestLogbookTab::cleanupTestCase()
{
    // The order matters: this handle shares the logbook's connection, so it is let go before the
    // logbook closes, and stop() comes when neither is in use.
    m_db = QSqlDatabase();
    m_logbook.close();
    TestLogbooks::stop();
}

// Each row: what the flier sets, and the same rows in SQL written apart:
// instr() finds a text as itself, where LIKE needs its %, _ and \ escaped.
void TestLogbookTab::filterAndSortAreTheQuerys_data()
{
    // where and orderBy are pasted into one SELECT over flights f and logs l. In where, ?1 stands
    // for the text typed, and a plain 1 lets every row through. An empty from or to means that its
    // box is left alone. order is a Qt::SortOrder held as int.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("sortKey");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("orderBy");

    // Newest log first; logs of one moment by id, and within a log the last flight first. Sorts by
    // other columns settle ties by the flight's id, in the direction of the sort.
    const QString byDate = QStringLiteral("l.logged_on DESC, l.id DESC, f.first_record DESC");
    // The six places a text is looked for: the flight's model, trim and notes, and its log's site,
    // name and notes. instr() minds case, so both sides are lowered.
    const QString found = QStringLiteral("instr(lower(%1), lower(?1)) OR instr(lower(%2), lower(?1)) OR "
                                         "instr(lower(%3), lower(?1)) OR instr(lower(l.site), lower(?1)) OR "
                                         "instr(lower(l.name), lower(?1)) OR instr(lower(l.notes), lower(?1))")
                              .arg(own("model"), own("trim"), own("notes"));
    QTest::newRow("everything, newest first") << ""
                                              << ""
                                              << ""
                                              << "date" << int(Qt::DescendingOrder) << "1" << byDate;
    // Finds both Ahi and ahi 2.
    QTest::newRow("a model, whatever its case") << "AHI"
                                                << ""
                                                << ""
                                                << "date" << int(Qt::DescendingOrder) << found << byDate;
    // Found in the model 50%_off and in the name 50%_off.log, so each flight of that log is in,
    // whatever its model. Read as a wildcard it would bring in the whole season.
    QTest::newRow("% is itself, not any text") << "%"
                                               << ""
                                               << ""
                                               << "date" << int(Qt::DescendingOrder) << found << byDate;
    QTest::newRow("_ is itself, not any letter") << "%_o"
                                                 << ""
                                                 << ""
                                                 << "date" << int(Qt::DescendingOrder) << found << byDate;
    // The C++ literal is three characters, g\t, as they stand in the note wing\tip.
    QTest::newRow("\\ is itself, not an escape") << "g\\t"
                                                 << ""
                                                 << ""
                                                 << "date" << int(Qt::DescendingOrder) << found << byDate;
    QTest::newRow("SQL's quotes are the flier's text") << "O'Brien's \"best\""
                                                       << ""
                                                       << ""
                                                       << "date" << int(Qt::DescendingOrder) << found << byDate;
    QTest::newRow("a statement typed finds nothing and runs nothing")
        << "'; DROP TABLE flights; --"
        << ""
        << ""
        << "date" << int(Qt::DescendingOrder) << found << byDate;
    QTest::newRow("a site") << "lakeside"
                            << ""
                            << ""
                            << "date" << int(Qt::DescendingOrder) << found << byDate;
    QTest::newRow("a log's notes") << "over the lake"
                                   << ""
                                   << ""
                                   << "date" << int(Qt::DescendingOrder) << found << byDate;
    // The season holds F1Bx2 in a site and F1B_2 nowhere, so the expected list is empty. As a LIKE
    // pattern the _ would match the x.
    QTest::newRow("_ is no wildcard: F1B_2 never finds F1Bx2") << "F1B_2"
                                                               << ""
                                                               << ""
                                                               << "date" << int(Qt::DescendingOrder) << found << byDate;
    QTest::newRow("a log's name") << "may2"
                                  << ""
                                  << ""
                                  << "date" << int(Qt::DescendingOrder) << found << byDate;
    QTest::newRow("from a log's own date: it is in")
        << ""
        << "2026-05-02"
        << ""
        << "date" << int(Qt::DescendingOrder) << "substr(l.logged_on, 1, 10) >= '2026-05-02'" << byDate;
    // substr() cuts the stored moment to its day. Compared whole, 2026-05-02T09:00:00 sorts after
    // 2026-05-02, and the log would fall out on its own last day.
    QTest::newRow("to a log's own date: it is in, though later that day")
        << ""
        << ""
        << "2026-05-02"
        << "date" << int(Qt::DescendingOrder) << "substr(l.logged_on, 1, 10) <= '2026-05-02'" << byDate;
    QTest::newRow("to the day before a log: it is out")
        << ""
        << ""
        << "2026-05-01"
        << "date" << int(Qt::DescendingOrder) << "substr(l.logged_on, 1, 10) <= '2026-05-01'" << byDate;
    // The brackets are needed because AND binds tighter than OR: without them the dates would
    // limit only the last of the six places searched.
    QTest::newRow("a text within dates") << "ahi"
                                         << "2026-05-02"
                                         << "2026-05-03"
                                         << "date" << int(Qt::DescendingOrder)
                                         << QStringLiteral("(") + found
            + QStringLiteral(") AND substr(l.logged_on, 1, 10) BETWEEN '2026-05-02' AND '2026-05-03'")
                                         << byDate;
    QTest::newRow("by duration, shortest first") << ""
                                                 << ""
                                                 << ""
                                                 << "duration" << int(Qt::AscendingOrder) << "1"
                                                 << "f.duration ASC, f.id ASC";
    QTest::newRow("by max height, highest first") << ""
                                                  << ""
                                                  << ""
                                                  << "max_height" << int(Qt::DescendingOrder) << "1"
                                                  << "f.max_height DESC, f.id DESC";
    // SQLite compares these texts by their bytes, so capitals come before small letters: no model,
    // 50%_off, Ahi, Blue Dart, ahi 2. The letter a is in may1.log and may2.log, so all their
    // flights stay in; those of the third log need it in their own words.
    QTest::newRow("by model, filtered") << "a"
                                        << ""
                                        << ""
                                        << "model" << int(Qt::AscendingOrder) << found
                                        << own("model") + QStringLiteral(" ASC, f.id ASC");
    QTest::newRow("by launch height: the absent first") << ""
                                                        << ""
                                                        << ""
                                                        << "launch_height" << int(Qt::AscendingOrder) << "1"
                                                        << "f.launch_height ASC, f.id ASC";
    QTest::newRow("by launch height, highest first: the absent last")
        << ""
        << ""
        << ""
        << "launch_height" << int(Qt::DescendingOrder) << "1"
        << "f.launch_height DESC, f.id DESC";
}

// Drives the tab through its widgets, then compares the ids shown with those of the row's own SQL.
// The dates and text are set before the sort, so the sort works on rows already filtered.
void TestLogbookTab::filterAndSortAreTheQuerys()
{
    QFETCH(QString, text);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, sortKey);
    QFETCH(int, order);
    QFETCH(QString, where);
    QFETCH(QString, orderBy);

    LogbookTab tab(&m_logbook);
    LogbookTableModel *model = tab.tableModel();
    // Attached before anything is set, so that it watches every change the filter and sort make to
    // the model. In QtTest mode a broken model rule fails the test.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (!from.isEmpty())
        tab.fromBox()->setDate(QDate::fromString(from, Qt::ISODate));
    if (!to.isEmpty())
        tab.toBox()->setDate(QDate::fromString(to, Qt::ISODate));
    // Typed a key at a time, as the flier does.
    for (int i = 1; i <= text.size(); ++i)
        tab.filterBox()->setText(text.left(i));
    // The column is looked up by its key, so a change in the order of columns does not upset the
    // rows above.
    tab.table()->sortByColumn(model->columnOf(sortKey.toLatin1().constData()), Qt::SortOrder(order));

    // Qt binds by position here, so every ?1 becomes a plain ? and the text is bound once for
    // each: six times for a text search, not at all where the condition has none.
    QVariantList values;
    for (int i = 0; i < where.count(QLatin1String("?1")); ++i)
        values << text;
    const QList<qint64> expected = idsOf(reference(),
        QStringLiteral("SELECT f.id FROM flights f JOIN logs l ON l.id = f.log_id WHERE %1 ORDER BY %2")
            .arg(QString(where).replace(QLatin1String("?1"), QLatin1String("?")), orderBy),
        values);
    // Lists are compared, so the same flights in another order fail too.
    QCOMPARE(shownIds(*model), expected);
    // The table has to be there after whatever was typed. Were it gone, idsOf would give -1 for
    // the count, while the second list, holding only that -1, would have size 1, and the two would
    // differ.
    QCOMPARE(idsOf(m_db, QStringLiteral("SELECT COUNT(*) FROM flights")).value(0),
        qint64(idsOf(m_db, QStringLiteral("SELECT id FROM flights")).size()));
    QVERIFY(m_db.record(QStringLiteral("flights")).count() > 0);
    // What each row shows is its own flight's, each number in its own
    // column: "at most" is the duration's bound, not the duration.
    for (int r = 0; r < model->rowCount(); ++r)
        for (const char *key : {"flight", "duration", "duration_max"})
            QCOMPARE(model->index(r, model->columnOf(key)).data(Qt::EditRole),
                QVariant(idsOf(m_db, QStringLiteral("SELECT %1 FROM flights WHERE id = ?").arg(QLatin1String(key)),
                    {model->flightOf(r)})
                             .value(0)));
}

void TestLogbookTab::chartPointsAreTheQuerys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // What the stored number is divided by before it is drawn: with 60, a duration of 90 seconds
    // stands at 1.5 minutes.
    QTest::addColumn<double>("scale");
    QTest::newRow("durations in minutes, every flight") << "duration"
                                                        << "" << 60.0;
    QTest::newRow("max heights of a model") << "max_height"
                                            << "ahi" << 1.0;
    QTest::newRow("launch heights: only those stored") << "launch_height"
                                                       << "" << 1.0;
    QTest::newRow("heights at max: none stored without a maximum") << "height_at_max"
                                                                   << "" << 1.0;
}

// Checks the chart in two parts: each point's height, series and time against a query, then the
// mouse on one point, whose tip and click have to lead to the same flight.
void TestLogbookTab::chartPointsAreTheQuerys()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(double, scale);
    LogbookTab tab(&m_logbook);
    // The box holds its keys as byte arrays, so the key is turned into one before it is looked
    // for.
    tab.numberBox()->setCurrentIndex(tab.numberBox()->findData(key.toLatin1()));
    tab.filterBox()->setText(text);
    // Drawn on demand, so the points read below belong to the number and text just set.
    tab.drawChart();
    QSqlQuery query(reference());
    // The flight's model serves twice, as the name of the series expected and as a place to
    // search. Flights with no such number are left out by IS NOT NULL, so a point drawn for one
    // shows up as one too many.
    QVERIFY(query.prepare(
        QStringLiteral("SELECT f.id, f.\"%1\", %2, substr(l.logged_on, 1, 10), f.start_seconds FROM flights f "
                       "JOIN logs l ON l.id = f.log_id WHERE \"%1\" IS NOT NULL AND (instr(lower(%2), lower(?1)) "
                       "OR instr(lower(%3), lower(?1)) OR instr(lower(%4), lower(?1)) "
                       "OR instr(lower(l.site), lower(?1)) OR instr(lower(l.name), lower(?1))) ORDER BY f.id")
            .arg(key, own("model"), own("notes"), own("trim"))
            .replace(QLatin1String("?1"), QLatin1String("?"))));
    // One value for each ? above: model, notes, trim, site and log name.
    for (int i = 0; i < 5; ++i)
        query.addBindValue(text);
    QVERIFY(query.exec());
    // The query is ordered by flight id, so a copy of the points is put in that order too, and the
    // two are walked side by side.
    std::vector<LogbookPoint> points = tab.chart()->points();
    std::sort(points.begin(), points.end(), [](const auto &a, const auto &b) { return a.flight < b.flight; });
    const QStringList series = tab.chart()->seriesNames();
    std::size_t i = 0;
    for (; query.next(); ++i) {
        // Checked before points[i] is read: with fewer points than rows the test has to stop here
        // and not read past the end.
        QVERIFY2(
            i < points.size(), qPrintable(QStringLiteral("flight %1 is not drawn").arg(query.value(0).toLongLong())));
        const LogbookPoint &point = points[i];
        QCOMPARE(point.flight, query.value(0).toLongLong());
        QCOMPARE(point.y, query.value(1).toDouble() / scale);
        const QString model = query.value(2).toString();
        // series is an index into the names. Flights with no model share a series of their own,
        // named "no model".
        QCOMPARE(series.value(point.series), model.isEmpty() ? QStringLiteral("no model") : model);
        // A point stands at midnight of the log's day, local time, plus the flight's start: 3725
        // seconds is 01:02:05 that day. The hour stored in the log's own date plays no part.
        const QDateTime at = QDate::fromString(query.value(3).toString(), Qt::ISODate)
                                 .startOfDay()
                                 .addSecs(query.value(4).toLongLong());
        QCOMPARE(qint64(point.x), at.toMSecsSinceEpoch());
    }
    // i is now the number of rows found, so this catches points that no row accounts for.
    QCOMPARE(points.size(), i);
    // With no points there is none to hover over, and back() below needs at least one.
    if (points.empty())
        return;
    // Hovering a point names its flight; a click on it chooses its row.
    tab.resize(1200, 800);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    // The points are sorted by id, so this is the flight with the highest.
    const qint64 flight = points.back().flight;
    // Asked for only once the tab is shown at its size, since a place in the view depends on both.
    const QPoint at = tab.chart()->placeOf(flight);
    QTest::mouseMove(tab.chart()->viewport(), at);
    // The tip appears only after the event has been handled, so it is waited for.
    QTRY_COMPARE(QToolTip::text(), tab.chart()->describe(flight));
    QVERIFY2(QToolTip::text().contains(QStringLiteral("flight")), qPrintable(QToolTip::text()));
    QTest::mouseClick(tab.chart()->viewport(), Qt::LeftButton, {}, at);
    // The click is made on the chart, and the choice is read from the table: exactly one row, that
    // of the same flight.
    const QModelIndexList chosen = tab.table()->selectionModel()->selectedRows();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(tab.tableModel()->flightOf(chosen.first().row()), flight);
}

// The csv holds the rows shown, in their order, with the flier's columns:
// a note beginning with = reads as text, numbers stay numbers.
void TestLogbookTab::csvIsTheRowsShown()
{
    // A number with a minus is still a number, not a formula to guard.
    QSqlQuery below(m_db);
    // Takes the first flight with the model Ahi, which the filter below keeps. It is written
    // before the tab is made, so the tab's rows are read with the new height.
    QVERIFY(below.exec(QStringLiteral(
        "UPDATE flights SET max_height = -1.5 WHERE id = (SELECT MIN(f.id) FROM flights f JOIN words w "
        "ON w.log_id = f.log_id AND w.first_record = f.first_record AND w.field = 'model' WHERE w.text = 'Ahi')")));
    LogbookTab tab(&m_logbook);
    tab.filterBox()->setText(QStringLiteral("a"));
    tab.table()->sortByColumn(tab.tableModel()->columnOf("duration"), Qt::DescendingOrder);
    const LogbookTableModel *model = tab.tableModel();
    QByteArray csv;
    QString reason;
    QVERIFY2(tab.csv(csv, reason), qPrintable(reason));
    // Cutting at line ends works because no text in the season holds one. Each line is ended, the
    // last included, so the split leaves one empty piece, taken off below.
    QStringList lines = QString::fromUtf8(csv).split(QLatin1Char('\n'));
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.takeFirst(),
        QStringLiteral("date,log,flight,start_hours,duration,duration_max,max_height,"
                       "launch_height,maxed,model,trim,notes,site,log_notes"));
    QCOMPARE(lines.size(), model->rowCount());
    QVERIFY(model->rowCount() > 3);
    bool formula = false;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QStringList cells = cellsOf(lines[r]);
        // One cell for each column of the model, in the same order, which is why columnOf() can
        // index the cells below.
        QCOMPARE(cells.size(), model->columnCount());
        // These columns go out just as they are shown; the season has no text in them that needs
        // an apostrophe.
        for (const char *key : {"log", "flight", "duration", "model", "site"}) {
            const QString shown = model->index(r, model->columnOf(key)).data(Qt::EditRole).toString();
            QCOMPARE(cells[model->columnOf(key)], shown);
        }
        const QString notes = model->index(r, model->columnOf("notes")).data(Qt::EditRole).toString();
        const QString trim = model->index(r, model->columnOf("trim")).data(Qt::EditRole).toString();
        // =SUM(A1) is expected as '=SUM(A1) and @home as '@home. The test for an empty note is
        // needed because contains() is true of an empty text, and an empty cell would then be
        // expected to hold an apostrophe.
        QCOMPARE(cells[model->columnOf("notes")],
            QString(QStringLiteral("=+-@\t\r").contains(notes.left(1)) && !notes.isEmpty() ? QLatin1Char('\'') + notes
                                                                                           : notes));
        // A trim in this season is empty or -2, so each one that is not empty needs the
        // apostrophe.
        QCOMPARE(cells[model->columnOf("trim")], trim.isEmpty() ? trim : QLatin1Char('\'') + trim);
        formula = formula || notes.startsWith(QLatin1Char('='));
        // Numbers as they are: no quote, no apostrophe.
        QVERIFY(!lines[r].contains(QLatin1String("\"") + cells[model->columnOf("duration")]));
    }
    // Without a formula among the rows shown, the check of the apostrophe above would have proved
    // little.
    QVERIFY(formula);
    // The bytes themselves, as cellsOf has undone the quotes: a guarded text is quoted as well,
    // while the height of -1.5 has neither quote nor apostrophe.
    QVERIFY(csv.contains(",\"'=SUM(A1)\""));
    QVERIFY2(csv.contains(",-1.5,"), csv.constData());
}

void TestLogbookTab::csvTextCells_data()
{
    // cell is what is written between the commas, byte for byte, with its quotes.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cell");
    QTest::newRow("plain text as it is") << "Ahi" << QByteArray("Ahi");
    // A guarded cell is put in quotes even when it holds no comma or quote.
    QTest::newRow("a formula with =") << "=1+2" << QByteArray("\"'=1+2\"");
    QTest::newRow("a formula with +") << "+1" << QByteArray("\"'+1\"");
    QTest::newRow("a formula with -") << "-2" << QByteArray("\"'-2\"");
    QTest::newRow("a formula with @") << "@SUM(A1)" << QByteArray("\"'@SUM(A1)\"");
    QTest::newRow("a leading tab") << "\tx" << QByteArray("\"'\tx\"");
    QTest::newRow("a leading carriage return") << "\rx" << QByteArray("\"'\rx\"");
    QTest::newRow("= inside is no formula") << "a=b" << QByteArray("a=b");
    QTest::newRow("a comma is quoted") << "wing, tip" << QByteArray("\"wing, tip\"");
    QTest::newRow("a quote doubled") << R"(say "hi")" << QByteArray(R"("say ""hi""")");
    // Both rules at once: ="x" gets its apostrophe, '="x", then its quotes are doubled, '=""x"",
    // and the whole is put in quotes.
    QTest::newRow("a formula's quotes doubled too") << R"(="x")" << QByteArray(R"("'=""x""")");
}

void TestLogbookTab::csvTextCells()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, cell);
    QCOMPARE(csvTextCell(text), cell);
}

// A row's flight shown in its log: read from where the log was seen, with
// the settings its flights were entered with, and the flight chosen.
void TestLogbookTab::rowOpensItsFlight()
{
    // A logbook of its own, so that these flights do not join the season the other tests count on.
    const QString file = logbookAt(QStringLiteral("open.sqlite"));
    // Set before the window is made, so that the window starts with this logbook and not another
    // test's.
    MainWindow::setLogbookFile(file);
    // A clock that restarted: flight 5 starts when flight 2 did.
    const QString log = writeFile(m_dir.filePath(QStringLiteral("trims twice.log")), loggen::trims() + loggen::trims());
    MainWindow window;
    QVERIFY(openAndWait(window, {log}));
    // Both values are set before the log is opened again, and read back from the new tab below:
    // they have to come from the logbook, as the new tab was not given them.
    window.tab(0)->maxBox()->setValue(150);
    window.tab(0)->launchBox()->setValue(20);
    // Three flights in each half, so flight 5 is the second of the second half.
    QCOMPARE(window.tab(0)->model().flights().size(), std::size_t(6));
    LogbookTab *tab = window.showLogbook();
    // On the Logbook tab only its own export is offered: a picture or the
    // flights' csv would write nothing.
    const auto enabled = [&window](const QString &text) {
        for (const QAction *action : window.findChildren<QAction *>())
            if (action->text() == text)
                return action->isEnabled();
        return false;
    };
    QVERIFY(!enabled(QStringLiteral("Export &picture...")));
    QVERIFY(!enabled(QStringLiteral("Export &flights as CSV...")));
    QVERIFY(enabled(QStringLiteral("Export &logbook as CSV...")));
    const LogbookTableModel *model = tab->tableModel();
    // Stays -1 if the logbook has no flight 5, which the check below catches before a row is
    // opened.
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, model->columnOf("flight")).data(Qt::EditRole).toInt() == 5)
            row = r;
    QVERIFY(row >= 0);
    tab->openRow(row);
    // The log's tab, then the logbook's, then the log again.
    QVERIFY(QTest::qWaitFor([&window] { return window.tabCount() == 3 && !window.isLoading(); }, 20000));
    LogTab *opened = window.tab(2);
    QVERIFY(opened);
    QVERIFY(enabled(QStringLiteral("Export &picture...")));
    QCOMPARE(opened->maxBox()->value(), 150);
    QCOMPARE(opened->launchBox()->value(), 20);
    const QModelIndexList chosen = opened->flightsTable()->selectionModel()->selectedRows();
    QCOMPARE(chosen.size(), 1);
    // Rows count from 0, so row 4 is flight 5. Flight 2, which starts at the same second, would be
    // row 1: the start alone cannot tell the two apart.
    QCOMPARE(chosen.first().row(), 4);
    // A record on the ground, or a second no flight starts at, is no
    // flight to show.
    QVERIFY(!opened->showFlightFrom(0, 0));
    QVERIFY(!opened->showFlightFrom(-1, 1));
    // With -1 for the record, the start second alone finds the flight.
    QVERIFY(opened->showFlightFrom(-1, opened->model().flights().at(2).startSeconds));
    // The setting belongs to the class and outlives this window, so it is moved off open.sqlite
    // for the tests after.
    MainWindow::setLogbookFile(logbookAt(QStringLiteral("logbook.sqlite")));
}

// A log's date edited on one of its rows shows at once on each of its
// flights, and on no other log's, without the rows read again.
void TestLogbookTab::dateEditIsTheLogsAlone()
{
    LogbookTab tab(&m_logbook);
    LogbookTableModel *model = tab.tableModel();
    const int date = model->columnOf("date");
    // The dates shown on each row of the named log, from the top down, as text.
    const auto datesOf = [model, date](const QString &log) {
        QStringList dates;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->logNameOf(r) == log)
                dates << model->index(r, date).data().toString();
        return dates;
    };
    // The first row of may1.log. With none found, row ends at rowCount(), which the check after
    // the loop refuses.
    int row = 0;
    while (row < model->rowCount() && model->logNameOf(row) != QLatin1String("may1.log"))
        ++row;
    QVERIFY(row < model->rowCount());
    const QStringList others = datesOf(QStringLiteral("may2.log"));
    const QStringList ids = [model] {
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r)
            shown << QString::number(model->flightOf(r));
        return shown;
    }();
    QVERIFY(model->setData(model->index(row, date), QDate(2026, 4, 30)));
    const QStringList edited = datesOf(QStringLiteral("may1.log"));
    // With a single row the test could not tell an edit of the log from an edit of the row.
    QVERIFY(edited.size() > 1);
    QCOMPARE(int(edited.count(QStringLiteral("2026-04-30"))), int(edited.size()));
    QCOMPARE(datesOf(QStringLiteral("may2.log")), others);
    // Not read again: the rows stand where they stood.
    QCOMPARE(model->flightOf(0), ids.first().toLongLong());
    // The season's date put back: the tests after look for may1.log on this day.
    QVERIFY(model->setData(model->index(row, date), QDate(2026, 5, 1)));
    QCOMPARE(int(datesOf(QStringLiteral("may1.log")).count(QStringLiteral("2026-05-01"))), int(edited.size()));
}

// From and To take a date typed as the flier writes it, from "any".
void TestLogbookTab::datesAreTyped()
{
    LogbookTab tab(&m_logbook);
    // The tab is shown because keys go to the box through the focus, which a hidden window does
    // not give.
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    tab.fromBox()->setFocus();
    tab.fromBox()->selectAll();
    // No hyphens are typed: the box moves to its next part once one is full, so the eight digits
    // fill year, month and day in turn.
    QTest::keyClicks(tab.fromBox(), QStringLiteral("20260502"));
    QTest::keyClick(tab.fromBox(), Qt::Key_Return);
    QCOMPARE(tab.fromBox()->date(), QDate(2026, 5, 2));
    // The date has to reach the query the rows are read with, not only the box.
    QCOMPARE(tab.tableModel()->query().from, QDate(2026, 5, 2));
    // In the order a new tab starts with, since this test sorts nothing.
    QCOMPARE(shownIds(*tab.tableModel()),
        idsOf(reference(),
            QStringLiteral("SELECT f.id FROM flights f JOIN logs l ON l.id = f.log_id "
                           "WHERE substr(l.logged_on, 1, 10) >= '2026-05-02' "
                           "ORDER BY l.logged_on DESC, l.id DESC, f.first_record DESC")));
}

void TestLogbookTab::dateCellTakesWhatIsTyped_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // the log's date after; empty: refused, as it was
    QTest::newRow("the guide's own 2026-06-14, never read as 2026-01-06 (fault 9)") << "en_US"
                                                                                    << "2026-06-14"
                                                                                    << "2026-06-14";
    QTest::newRow("ISO in a German locale too") << "de_DE"
                                                << "2026-06-14"
                                                << "2026-06-14";
    // The year 26 has to be read as 2026 and not 1926.
    QTest::newRow("the German short form, a year of two digits in this century") << "de_DE"
                                                                                 << "14.06.26"
                                                                                 << "2026-06-14";
    QTest::newRow("the American short form") << "en_US"
                                             << "6/14/26"
                                             << "2026-06-14";
    // The shape is right but February has no 30th, so it must be refused and not moved to a day in
    // March.
    QTest::newRow("a day that is none: refused aloud, the date as it was") << "en_US"
                                                                           << "2026-02-30"
                                                                           << "";
    QTest::newRow("words: refused aloud") << "en_US"
                                          << "the Tuesday after"
                                          << "";
}

// The date cell takes a date typed in full, as the logbook's guide writes
// it or in the user's locale's short form, and stores what was typed.
void TestLogbookTab::dateCellTakesWhatIsTyped()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // The default locale is the whole program's, so it is put back by the guard however the test
    // ends, a failed check included. It is changed before the tab is made, so that everything in
    // the tab sees it.
    const QLocale was;
    QLocale::setDefault(QLocale(locale));
    const auto back = qScopeGuard([&was] { QLocale::setDefault(was); });
    LogbookTab tab(&m_logbook);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    LogbookTableModel *model = tab.tableModel();
    int row = 0;
    while (row < model->rowCount() && model->logNameOf(row) != QLatin1String("may1.log"))
        ++row;
    QVERIFY(row < model->rowCount());
    // The log's id is kept because a row number may not hold once the date has changed.
    const qint64 log = model->logOf(row);
    // Asks the database, not the model, so a date that is only shown and not stored does not
    // count. Any day but 1 May reads as "moved".
    const auto dateOf = [this, log] {
        return idsOf(m_db, QStringLiteral("SELECT 1 FROM logs WHERE id = ? AND substr(logged_on, 1, 10) = ?"),
                   {log, QStringLiteral("2026-05-01")})
                   .isEmpty()
            ? QStringLiteral("moved")
            : QStringLiteral("2026-05-01");
    };
    QCOMPARE(dateOf(), QStringLiteral("2026-05-01"));
    // Set up before the edit, so that no refusal is missed.
    QSignalSpy refused(model, &LogbookTableModel::failed);
    const QModelIndex date = model->index(row, model->columnOf("date"));
    tab.table()->setCurrentIndex(date);
    tab.table()->edit(date);
    // An opened cell's editor takes the focus, which is how it is found here; that works only in a
    // window that is shown.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // The cell opens with its date in ISO form, whatever the locale.
    QCOMPARE(editor->text(), QStringLiteral("2026-05-01"));
    // Taken from the default locale, which is now the row's: the form the tip and the refusal both
    // have to give.
    const QString shortForm = QLocale().toString(QDate(2026, 6, 14), QLocale::ShortFormat);
    QVERIFY2(editor->toolTip().contains(QStringLiteral("2026-06-14")) && editor->toolTip().contains(shortForm),
        qPrintable(editor->toolTip()));
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // A refused date has to do two things: be told of once through failed(), and leave the stored
    // date alone.
    if (stored.isEmpty()) {
        QTRY_COMPARE(refused.size(), 1);
        // Said with the forms it takes, the locale's too.
        QVERIFY2(refused.first().first().toString().contains(
                     QStringLiteral("is no date: give it as 2026-06-14 or %1").arg(shortForm)),
            qPrintable(refused.first().first().toString()));
        QCOMPARE(dateOf(), QStringLiteral("2026-05-01"));
        return;
    }
    QTRY_VERIFY(
        !idsOf(m_db, QStringLiteral("SELECT 1 FROM logs WHERE id = ? AND substr(logged_on, 1, 10) = ?"), {log, stored})
             .isEmpty());
    QCOMPARE(refused.size(), 0);
    // The season's dates as they were, for the tests after.
    QTRY_VERIFY(model->setData(model->index(row, model->columnOf("date")), QDate(2026, 5, 1)));
    QCOMPARE(dateOf(), QStringLiteral("2026-05-01"));
}

void TestLogbookTab::countsSayTheEditsHeld_data()
{
    // How many rows are edited and refused; two rows of data because the sentence changes from
    // "it" to "them".
    QTest::addColumn<int>("refused");
    QTest::newRow("one edit refused") << 1;
    QTest::newRow("two edits refused: said as two") << 2;
}

// The line under the table says how many edits are held in red, refused
// because another window changed what they name, until each is dropped.
void TestLogbookTab::countsSayTheEditsHeld()
{
    QFETCH(int, refused);
    // A second Logbook on the same file plays the other window.
    Logbook theirs;
    QString reason;
    QCOMPARE(theirs.open(m_logbook.path(), reason), Logbook::Failure::None);
    LogbookTab tab(&m_logbook);
    LogbookTableModel *model = tab.tableModel();
    QVERIFY(!tab.countsText().contains(QStringLiteral("not stored")));
    QStringList was;
    for (int r = 0; r < refused; ++r) {
        const QModelIndex trim = model->index(r, model->columnOf("trim"));
        was << trim.data(Qt::EditRole).toString();
        // The order makes the conflict: the tab has read its rows, then the other logbook changes
        // the trim, then the tab edits the value it no longer has right. The edit is refused but
        // held, and setData() still returns true.
        QCOMPARE(storeWord(theirs, model->flightOf(r), QStringLiteral("trim"), QStringLiteral("theirs"), reason),
            Logbook::Write::Stored);
        QVERIFY(model->setData(trim, QStringLiteral("mine")));
    }
    QCOMPARE(model->refusedEdits(), refused);
    QVERIFY2(tab.countsText().endsWith(refused == 1
                     ? QStringLiteral("; 1 edit not stored, in red: another window or program changed it")
                     : QStringLiteral("; 2 edits not stored, in red: another window or program changed them")),
        qPrintable(tab.countsText()));
    // Dropped, and the season's words as they were, for the tests after.
    for (int r = 0; r < refused; ++r) {
        // A held edit offers its ways out as choices. The one that drops it is found by what it
        // does, not by its place in the list.
        const std::vector<LogbookTableModel::Choice> choices
            = model->choicesAt(model->index(r, model->columnOf("trim")));
        const auto drop = std::find_if(choices.begin(), choices.end(),
            [](const LogbookTableModel::Choice &choice) { return choice.act == LogbookTableModel::Choice::Act::Drop; });
        QVERIFY(drop != choices.end());
        QVERIFY(model->choose(*drop));
        // The trim noted before the conflict is stored again, since dropping the edit leaves the
        // other window's word in place.
        QCOMPARE(storeWord(theirs, model->flightOf(r), QStringLiteral("trim"), was[r], reason), Logbook::Write::Stored);
    }
    QVERIFY2(!tab.countsText().contains(QStringLiteral("not stored")), qPrintable(tab.countsText()));
}

// A note being typed when the logbook changes (another log entered) is
// not lost: the rows are read again once the cell is closed, with the
// note stored.
void TestLogbookTab::editSurvivesARefresh()
{
    LogbookTab tab(&m_logbook);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    LogbookTableModel *model = tab.tableModel();
    // The flight is kept by id, as the refresh may give it another row.
    const qint64 flight = model->flightOf(0);
    const QModelIndex notes = model->index(0, model->columnOf("notes"));
    tab.table()->setCurrentIndex(notes);
    tab.table()->edit(notes);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("typed while a log loads"));
    // Called while the cell is open and its text is not yet stored. The same editor must still
    // have the focus after it, which shows that the rows were not read again under it.
    tab.refresh();
    QCOMPARE(QApplication::focusWidget(), editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // Looks for the note under the flight's own log and records, so a note stored on another
    // flight does not count.
    QTRY_COMPARE(idsOf(m_db,
                     QStringLiteral("SELECT COUNT(*) FROM flights f JOIN words w ON w.log_id = f.log_id AND "
                                    "w.first_record = f.first_record AND w.last_record = f.last_record "
                                    "WHERE f.id = ? AND w.field = 'notes' AND w.text = ?"),
                     {flight, QStringLiteral("typed while a log loads")})
                     .value(0),
        qint64(1));
    // The refresh put off is done once the cell closed.
    QTRY_COMPARE(model->index(model->rowOfFlight(flight), model->columnOf("notes")).data().toString(),
        QStringLiteral("typed while a log loads"));
}

// Makes the QApplication the widgets need. The moc output is included below because the class with
// Q_OBJECT is declared in a source file, not a header.
QTEST_MAIN(TestLogbookTab)
#include "tst_logbooktab.moc"
