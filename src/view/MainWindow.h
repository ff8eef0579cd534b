// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <memory>

class CompareTab;
class LogTab;
class ZoomChart;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QThread;
class QTimer;
struct LoadJob;

// The viewer's window: a tab per log, read one after another off the user
// interface thread, with the progress and a Cancel button in the status bar.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Reads each log into a tab of its own, in turn; a terminal device is
    // read live, as openPort() does, at the speed baud() gives.
    void openLogs(const QStringList &paths);
    // Reads the serial port at path as it sends, at baud, into a tab of its
    // own, every byte captured into a new file under the application's data
    // folder. false, with a message naming the port and the reason, if it
    // cannot be opened.
    bool openPort(const QString &path, std::uint32_t baud);
    // The speed for a port: the one set, else the last used, else 9600.
    [[nodiscard]] std::uint32_t baud() const;
    void setBaud(std::uint32_t baud) { m_baud = baud; }
    // Where captures go.
    [[nodiscard]] static QString captureFolder();
    // The current tab's port opened again, after a fault or a disconnect,
    // into a new tab with a new capture. false, with a message, if the tab
    // has no port or it cannot be opened.
    bool reconnect();
    // The current tab's port closed; the tab stays, as a log.
    void disconnectPort();
    // The current tab's capture copied to path, as far as it has come.
    bool saveReceivedLog(const QString &path);

    [[nodiscard]] int tabCount() const;
    [[nodiscard]] LogTab *tab(int index) const;
    [[nodiscard]] LogTab *currentTab() const;
    // The Compare tab, made and brought to the front.
    CompareTab *showCompare();
    // The Compare tab if open, else nullptr.
    [[nodiscard]] CompareTab *compareTab() const;
    // True while a log is being read or waits to be.
    [[nodiscard]] bool isLoading() const;

    // The current tab's records or flights as altlog writes them in csv,
    // or its chart as PNG at the chart's size, to path. false, with a
    // message naming the reason, if the file cannot be written.
    bool exportRecords(const QString &path);
    bool exportFlights(const QString &path);
    bool exportPicture(const QString &path);
    // A PDF page per flight of the current tab, or per flight chosen in its
    // table, for a jury or a logbook.
    bool exportFlightCards(const QString &path);

signals:
    // Every log asked for is read (or failed).
    void idle();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createMenus();
    void chooseLogs();
    void choosePort();
    // The Port menu and Save received log, for the current tab.
    void updatePortActions();
    void closeTab(int index);
    void startNext();
    void finishLoad();
    // A log's tab, read from a file or a port, joined to the window and
    // made the current one.
    void addLogTab(LogTab *opened, const QString &name, const QString &toolTip);
    void showProgress();
    void remember(const QString &path);
    void fillRecentMenu();
    void fail(const QString &message);
    bool save(const QString &path, const QByteArray &bytes);
    void currentChanged();
    // The open logs anew for the Compare tab, if open.
    void logsChanged();
    // The chart of the current tab, a log's or the Compare tab's.
    [[nodiscard]] ZoomChart *currentChart() const;
    template <typename Export>
    void exportWithDialog(const QString &title, const QString &filter, const QString &suffix, Export exportTo);

    QTabWidget *m_tabs;
    QLabel *m_hover;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    QTimer *m_progressTimer;
    QMenu *m_recentMenu = nullptr;
    // What only a log's own tab can do: its records and its flight cards.
    QList<QAction *> m_logActions;
    QAction *m_saveReceived = nullptr;
    QAction *m_reconnect = nullptr;
    QAction *m_disconnect = nullptr;
    QPointer<CompareTab> m_compare;

    QStringList m_queue;
    std::uint32_t m_baud = 0; // 0: not set
    QThread *m_thread = nullptr;
    std::shared_ptr<LoadJob> m_job;
};

#endif
