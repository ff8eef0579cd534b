// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "FlyOffSetup.h"
#include "Logbook.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <cstdint>

class CompareTab;
class Exporter;
class LoadQueue;
class LogbookKeeper;
class LogbookTab;
class LogTab;
class PortController;
class RecentFiles;
class ZoomChart;
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
struct LoadedLog;

// The viewer's window: a tab per log and the Compare tab, the menus, and
// the status bar, wired to the parts that do the work: the load queue,
// the port controller, the exporter and the recent files.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Reads each log into a tab of its own, in turn; a terminal device is
    // read live, as Port ▸ Connect does, at the ports' speed.
    void openLogs(const QStringList &paths);
    // True while a log is being read or waits to be.
    [[nodiscard]] bool isLoading() const;
    // The viewer is told to end (SIGTERM, SIGHUP, SIGINT, SIGQUIT and the
    // other signals that end a process): every connection ends as
    // Disconnect ends it, its line restored, its claim released, its
    // capture flushed and its log entered, any question or dialog open is
    // answered No, and the window closes without asking, since no one may
    // be there to answer.
    void endBySignal();

    [[nodiscard]] int tabCount() const;
    [[nodiscard]] LogTab *tab(int index) const;
    [[nodiscard]] LogTab *currentTab() const;
    // The Compare tab, made and brought to the front.
    CompareTab *showCompare();
    // The Compare tab if open, else nullptr.
    [[nodiscard]] CompareTab *compareTab() const;

    // The logbook for windows made after: path, or none for an empty one.
    // Unset, the application's data folder's, unless the flier turned it
    // off.
    static void setLogbookFile(const QString &path);
    // View ▸ Logbook, made and brought to the front.
    LogbookTab *showLogbook();
    [[nodiscard]] LogbookKeeper *logbook() const { return m_logbook; }
    [[nodiscard]] LoadQueue *loads() const { return m_loads; }
    [[nodiscard]] PortController *ports() const { return m_ports; }
    [[nodiscard]] Exporter *exporter() const { return m_exporter; }

signals:
    // Every log asked for is read (or failed).
    void idle();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_endingBySignal = false;
    void createMenus();
    void chooseLogs();
    // The Port menu and Save received log, for the current tab.
    void updatePortActions();
    void closeTab(int index);
    void loaded(LoadedLog &log);
    void loadStarted(const QString &path, qint64 size);
    void loadsEnded();
    // A log's tab, read from a file or a port, joined to the window and
    // made the current one.
    void addLogTab(LogTab *opened, const QString &name, const QString &toolTip);
    void liveNews(LogTab *live);
    void showStatus(const QString &message, int timeout);
    void fail(const QString &message);
    void tell(const QString &message);
    void currentChanged();
    // The open logs anew for the Compare tab, if open.
    void logsChanged();
    // A flight of the logbook shown in its log, read from path.
    void openFromLogbook(const QString &path, const LogbookSighting &sighting);
    // Quitting with edits the logbook has not taken: tried once more, and
    // the flier asked; false to stay.
    bool editsMayBeLeft();
    // File ▸ Back up Logbook: a consistent copy where the flier says.
    void backUpLogbook();
    // File ▸ Copy Logbook To: every log and flight into a new logbook, a
    // file or a server.
    void copyLogbookTo();
    // View ▸ Logbook Settings: where the logbook is kept from the next
    // start.
    void chooseLogbook();
    // The chart of the current tab, a log's or the Compare tab's.
    [[nodiscard]] ZoomChart *currentChart() const;

    QTabWidget *m_tabs;
    QLabel *m_hover;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    LoadQueue *m_loads;
    PortController *m_ports;
    Exporter *m_exporter;
    LogbookKeeper *m_logbook;
    QPointer<LogbookTab> m_logbookTab;
    RecentFiles *m_recent = nullptr;
    // What only a log's own tab can do: its records and its flight cards.
    QList<QAction *> m_logActions;
    // What only the Compare tab can do: its fly-off order and sheet.
    QList<QAction *> m_compareActions;
    // What only the Logbook tab can do: its csv.
    QList<QAction *> m_logbookActions;
    // What a log's tab or the Compare tab can do, and the Logbook tab
    // cannot: the flights' csv and the picture.
    QList<QAction *> m_chartActions;
    // Logs opened from the logbook, by the path asked for: the settings
    // to read them with, and the flight to show.
    QHash<QString, LogbookSighting> m_fromLogbook;
    QAction *m_saveReceived = nullptr;
    QAction *m_reconnect = nullptr;
    QAction *m_disconnect = nullptr;
    QPointer<CompareTab> m_compare;
    // The fly-off round as the jury last set it: its rules, where set, are
    // every log's, the logs opened later included.
    FlyOffSetup m_round;
};

#endif
