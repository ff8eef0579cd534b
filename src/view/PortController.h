// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef PORTCONTROLLER_H
#define PORTCONTROLLER_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class LogTab;
class QWidget;

// The Port menu's work: a logger's line opened into a tab of its own,
// opened again, closed; the speed remembered; every byte captured, and
// saved where the user asks; and, for a port the system refuses, how to
// get it. The window shows the tabs it makes and the words it says.
class PortController : public QObject
{
    Q_OBJECT

public:
    // Dialogs and messages belong to window.
    explicit PortController(QWidget *window);

    // The speed for a port: the one set, else the last used, else 9600.
    [[nodiscard]] std::uint32_t baud() const;
    void setBaud(std::uint32_t baud) { m_baud = baud; }
    // Where captures go.
    [[nodiscard]] static QString captureFolder();

    // Port ▸ Connect: the dialog, then open().
    void choose();
    // Reads the serial port at path as it sends, at baud, into a new tab,
    // every byte captured into a new file under captureFolder(). false,
    // with failed() naming the port and the reason, if it cannot be opened;
    // a port that a tab already reads brings that tab to the front.
    bool open(const QString &path, std::uint32_t baud);
    // tab's port opened again, after a fault or a disconnect, into a new
    // tab with a new capture.
    bool reconnect(LogTab *tab);
    // tab's port closed; the tab stays, as a log.
    void disconnect(LogTab *tab);
    // tab's received bytes, the capture's and those kept in memory since it
    // stopped, written to path.
    bool saveReceived(LogTab *tab, const QString &path);
    // File ▸ Save received log: the dialog, then saveReceived(); false if
    // nothing was written.
    bool chooseSaveReceived(LogTab *tab);
    // Where Save received log asks for a path: the file dialog, given its
    // title and the path it proposes; empty for none. Replaced by the
    // tests, which answer as a user would without a dialog's own timing.
    using PathChooser = std::function<QString(const QString &title, const QString &proposed)>;
    void setSavePathChooser(PathChooser chooser) { m_choosePath = std::move(chooser); }
    // Where Join captures asks for the captures: the file dialog, given its
    // title and the folder it opens in. Replaced by the tests, as above.
    using PathsChooser = std::function<QStringList(const QString &title, const QString &folder)>;
    void setCapturesChooser(PathsChooser chooser) { m_choosePaths = std::move(chooser); }
    // Before tabs go (closed, or on quitting) with bytes kept only in
    // memory: question asked with notes, and Save, Discard or Cancel
    // offered. True if the tabs may go: every such tab saved, or the bytes
    // given up. With none unsaved, a plain question when asked is set.
    bool mayClose(const QList<LogTab *> &tabs, const QString &question, bool ask);
    // With no one to ask (the viewer told to end): tab's bytes kept only in
    // memory written to a new file, in the application's data folder, else
    // the home folder, else the temporary one. Says where, or why they were
    // lost, for the terminal.
    [[nodiscard]] static QString rescue(LogTab *tab);
    // The tabs among tabs whose bytes are kept only in memory, unsaved.
    [[nodiscard]] static QList<LogTab *> unsaved(const QList<LogTab *> &tabs);

    // File ▸ Join captures: captures of one session, chosen in the captures
    // folder, joined in the order they were made into a new log, which is
    // then opened (joined() gives its path).
    void chooseJoin();
    // captures joined into a new file beside the first, in the order they
    // were last written to: each one's bytes but a sync run and a record
    // cut short at the end of one that another follows. Its path, or empty
    // with the reason.
    [[nodiscard]] static QString joinCaptures(QStringList captures, QString &reason);

    // Ends tab's connection as the tab goes; the user hears where its
    // bytes are kept, and what goes with it.
    void release(LogTab *tab);

    // The tab's title: live, or ended.
    [[nodiscard]] static QString title(const LogTab *tab);
    // What the user is asked before quitting ends the connections of tabs:
    // each port, where its bytes are kept and what is lost; empty when no
    // connection is open and no bytes are kept only in memory.
    [[nodiscard]] static QString quitNote(const QList<LogTab *> &tabs);

signals:
    // A log was made of captures joined: for the window to open.
    void joined(const QString &path);
    // A new live tab, to be shown.
    void opened(LogTab *tab, const QString &title, const QString &toolTip);
    // A tab to bring to the front.
    void shown(LogTab *tab);
    // A live tab has news: its title and status.
    void liveNews(LogTab *tab);
    void status(const QString &message, int timeout);
    void failed(const QString &message);
    // What the user should read, though nothing failed.
    void told(const QString &message);

private:
    QWidget *m_window;
    std::uint32_t m_baud = 0; // 0: not set
    QList<QPointer<LogTab>> m_tabs;
    PathChooser m_choosePath;
    PathsChooser m_choosePaths;
};

#endif
