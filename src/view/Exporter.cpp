// SPDX-License-Identifier: GPL-3.0-or-later

#include "Exporter.h"

#include "CompareChart.h"
#include "CompareTab.h"
#include "FlightCards.h"
#include "FlightChart.h"
#include "FlyOffPanel.h"
#include "FlyOffSheet.h"
#include "LiveLink.h"
#include "LogTab.h"
#include "LogbookTab.h"
#include "ShownName.h"
#include "WriteFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPixmap>
#include <QTabWidget>
#include <algorithm>

namespace {

// The round's results as altlog -f html writes them, with each placed
// flight's curve as its card draws it.
QByteArray resultsPage(const FlyOffRound &round)
{
    // The page repeats the round's rules and start window beside the results, and the command line
    // as well, so a reader can see how the order came about.
    ResultsPage page;
    page.header = round.header();
    page.rules = round.rules();
    page.window = round.window();
    page.command = shellLines(round.arguments(true));
    page.maker = QStringLiteral("altlog-view " ALTLOG_VERSION);
    // One curve is pushed per entry, in entry order, so that curves[row] belongs to
    // entries()[row]. An entry with no rank gets a null string rather than being skipped; skipping
    // it would shift each later curve onto the wrong flight.
    for (std::size_t row = 0; row < round.entries().size(); ++row)
        page.curves.push_back(
            round.entries()[row].rank ? flightCurveSvg(*round.logOf(row).model, round.flightOf(row)) : QString());
    return htmlFlyOff(round.entries(), round.settings(), page);
}

} // namespace

// The table is built on the first call and then kept, so references into it stay valid. Its texts
// are only marked for translation here; choose() translates them when it shows the dialog, in the
// same context "Exporter".
const std::vector<Exporter::Action> &Exporter::actions()
{
    static const std::vector<Action> all = {
        {Records, QT_TRANSLATE_NOOP("Exporter", "Export &records as CSV..."),
            QT_TRANSLATE_NOOP("Exporter", "Export records as CSV"), QT_TRANSLATE_NOOP("Exporter", "CSV files (*.csv)"),
            ".csv", QKeySequence(Qt::CTRL | Qt::Key_E), LogTab},
        {Flights, QT_TRANSLATE_NOOP("Exporter", "Export &flights as CSV..."),
            QT_TRANSLATE_NOOP("Exporter", "Export flights as CSV"), QT_TRANSLATE_NOOP("Exporter", "CSV files (*.csv)"),
            "-flights.csv", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), AnyChart},
        {Picture, QT_TRANSLATE_NOOP("Exporter", "Export &picture..."), QT_TRANSLATE_NOOP("Exporter", "Export picture"),
            QT_TRANSLATE_NOOP("Exporter", "PNG images (*.png)"), ".png", QKeySequence(Qt::CTRL | Qt::Key_P), AnyChart},
        {Cards, QT_TRANSLATE_NOOP("Exporter", "Export flight &cards as PDF..."),
            QT_TRANSLATE_NOOP("Exporter", "Export flight cards as PDF"),
            QT_TRANSLATE_NOOP("Exporter", "PDF files (*.pdf)"), "-cards.pdf",
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), LogTab},
        {FlyOffCsv, QT_TRANSLATE_NOOP("Exporter", "Export fly-off &order as CSV..."),
            QT_TRANSLATE_NOOP("Exporter", "Export fly-off order as CSV"),
            QT_TRANSLATE_NOOP("Exporter", "CSV files (*.csv)"), "-flyoff.csv", QKeySequence(), CompareTab},
        {FlyOffSheet, QT_TRANSLATE_NOOP("Exporter", "Export fly-off &sheet as PDF..."),
            QT_TRANSLATE_NOOP("Exporter", "Export fly-off sheet as PDF"),
            QT_TRANSLATE_NOOP("Exporter", "PDF files (*.pdf)"), "-flyoff.pdf", QKeySequence(), CompareTab},
        {FlyOffPage, QT_TRANSLATE_NOOP("Exporter", "Export fly-off results as &web page..."),
            QT_TRANSLATE_NOOP("Exporter", "Export fly-off results as web page"),
            QT_TRANSLATE_NOOP("Exporter", "Web pages (*.html)"), "-results.html", QKeySequence(), CompareTab},
        {LogbookCsv, QT_TRANSLATE_NOOP("Exporter", "Export &logbook as CSV..."),
            QT_TRANSLATE_NOOP("Exporter", "Export logbook as CSV"), QT_TRANSLATE_NOOP("Exporter", "CSV files (*.csv)"),
            ".csv", QKeySequence(), LogbookTab},
    };
    return all;
}

// The window is the QObject parent and so deletes the exporter. The tab widget is only borrowed
// and has to outlive each call of write() or choose().
Exporter::Exporter(QTabWidget *tabs, QWidget *window)
    : QObject(window)
    , m_tabs(tabs)
    , m_window(window)
{}

// The bytes are made in full before the file is touched, so an export that is refused leaves a
// file already at path as it was. status() is emitted only after the file is written.
bool Exporter::write(Kind kind, const QString &path)
{
    QByteArray bytes;
    QString message;
    if (!content(kind, path, bytes, message)) {
        // An empty message means that the current tab has no such export: the caller gets false,
        // but no signal is emitted.
        if (!message.isEmpty())
            emit failed(message);
        return false;
    }
    QString reason;
    if (!writeFile(path, bytes, reason)) {
        emit failed(tr("%1: %2").arg(path, reason));
        return false;
    }
    emit status(tr("Wrote %1").arg(path), 5000);
    return true;
}

bool Exporter::content(Kind kind, const QString &path, QByteArray &bytes, QString &message) const
{
    // The leading :: is needed: inside Exporter, plain LogTab and CompareTab are enumerators of
    // Tabs, not the widget classes. A cast gives null when the current tab is of another kind or
    // there is no tab.
    auto *log = qobject_cast<::LogTab *>(m_tabs->currentWidget());
    auto *compare = qobject_cast<::CompareTab *>(m_tabs->currentWidget());
    switch (kind) {
    case LogbookCsv: {
        const auto *logbook = qobject_cast<::LogbookTab *>(m_tabs->currentWidget());
        QString reason;
        if (!logbook)
            return false;
        if (!logbook->csv(bytes, reason)) {
            message = tr("%1: %2").arg(path, reason);
            return false;
        }
        return true;
    }
    case Records:
        if (!log)
            return false;
        bytes = log->csvRecords();
        return true;
    case Flights:
        if (log) {
            bytes = log->csvFlights();
            return true;
        }
        if (!compare)
            return false;
        bytes = compare->csvChecked();
        // Empty bytes are how the Compare tab's answer shows that nothing is checked, so the test
        // comes before anything is written.
        if (bytes.isEmpty())
            message = tr("%1: no flight is checked").arg(path);
        return !bytes.isEmpty();
    case Picture: {
        // The casts bring both branches to one pointer type. With neither kind of tab shown, the
        // chart is null and the export ends without a message.
        QWidget *chart = log ? static_cast<QWidget *>(log->chart())
            : compare        ? static_cast<QWidget *>(compare->chart())
                             : nullptr;
        if (!chart)
            return false;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The format is named because a buffer has no file name to tell it from. grab() renders
        // the widget at its present size, so the picture has the range shown and, on a flight
        // chart, the marks and readout.
        if (!chart->grab().save(&buffer, "PNG")) {
            message = tr("%1: the picture could not be made").arg(path);
            return false;
        }
        return true;
    }
    case Cards: {
        if (!log)
            return false;
        CardRequest request;
        request.path = log->path();
        request.stream = log->isStream();
        // A port's bytes are in its capture, which altlog reads again, when
        // it holds them all.
        if (const LiveLink *link = log->link()) {
            const bool whole = link->captureWhole();
            request.path = whole ? link->capturePath() : link->path();
            request.stream = !whole;
        }
        request.model = &log->model();
        request.flights = log->selectedFlights();
        // No selection means the whole log: with three flights, the request gets 0, 1 and 2.
        if (request.flights.empty())
            for (std::size_t i = 0; i < log->model().flights().size(); ++i)
                request.flights.push_back(i);
        // Still empty after that, the log has no flights at all. The message names the log, not
        // the file to be written.
        if (request.flights.empty()) {
            message = tr("%1: no flight to print").arg(log->path());
            return false;
        }
        request.marks[0] = log->chart()->marks().at(0);
        request.marks[1] = log->chart()->marks().at(1);
        bytes = flightCardsPdf(request);
        return true;
    }
    case FlyOffCsv:
    case FlyOffSheet:
    case FlyOffPage: {
        if (!compare)
            return false;
        const FlyOffRound &round = compare->flyOff()->round();
        // The refusal is asked first, so that its own reason is shown and not the general one
        // about the start window.
        if (!round.refusal().isEmpty()) {
            message = tr("%1: %2").arg(path, round.refusal());
            return false;
        }
        if (round.entries().empty()) {
            message = tr("%1: no flight starts in the start window").arg(path);
            return false;
        }
        // The last branch serves FlyOffPage; a further kind added to these labels would also end
        // there unless it is tested for here.
        bytes = kind == FlyOffCsv ? round.csv() : kind == FlyOffSheet ? flyOffSheetPdf(round) : resultsPage(round);
        return true;
    }
    }
    return false;
}

void Exporter::choose(Kind kind)
{
    const auto &all = actions();
    // The table must hold a row for every Kind, as the iterator found is dereferenced at once.
    const Action &action = *std::find_if(all.begin(), all.end(), [kind](const Action &a) { return a.kind == kind; });
    QWidget *shown = m_tabs->currentWidget();
    const auto *current = qobject_cast<::LogTab *>(shown);
    if (qobject_cast<::LogbookTab *>(shown)) {
        // Its csv is all the Logbook tab exports.
        if (kind != LogbookCsv)
            return;
        const QString path = QFileDialog::getSaveFileName(m_window,
            QCoreApplication::translate("Exporter", action.title), QDir::homePath() + QStringLiteral("/logbook.csv"),
            QCoreApplication::translate("Exporter", action.filter));
        // A cancelled dialog gives an empty path: nothing is written and nothing is reported.
        if (!path.isEmpty())
            write(kind, path);
        return;
    }
    if (!current && !qobject_cast<::CompareTab *>(shown))
        return;
    // Beside the log shown, or for the Compare tab beside the first log.
    const ::LogTab *beside = current;
    // With a log shown the loop does not run; otherwise it stops at the first log in tab order,
    // and leaves null if none is open.
    for (int i = 0; !beside && i < m_tabs->count(); ++i)
        beside = qobject_cast<::LogTab *>(m_tabs->widget(i));
    // With no log open, the bare name resolves against the current directory, which becomes the
    // folder proposed.
    const QFileInfo log(beside ? beside->path() : QStringLiteral("compare"));
    const QString base = current ? log.completeBaseName() : QStringLiteral("compare");
    const QString proposed = log.absolutePath() + QLatin1Char('/') + base + QLatin1String(action.suffix);
    const QString path = QFileDialog::getSaveFileName(m_window, QCoreApplication::translate("Exporter", action.title),
        proposed, QCoreApplication::translate("Exporter", action.filter));
    if (!path.isEmpty())
        write(kind, path);
}
