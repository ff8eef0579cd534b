// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef EXPORTER_H
#define EXPORTER_H

#include <QKeySequence>
#include <QObject>
#include <vector>

class QTabWidget;
class QWidget;

// File ▸ Export: the current tab's records, flights, picture or flight
// cards written to a file the user names, from one table of the exports.
class Exporter : public QObject
{
    Q_OBJECT

public:
    enum Kind { Records, Flights, Picture, Cards, FlyOffCsv, FlyOffSheet, FlyOffPage, LogbookCsv };
    // Which tab has the export.
    enum Tabs { AnyChart, LogTab, CompareTab, LogbookTab };
    // An export as the File menu offers it. The texts are translated in
    // the context "Exporter".
    struct Action
    {
        Kind kind;
        const char *text;   // the menu's entry
        const char *title;  // the file dialog's
        const char *filter; // the file dialog's
        const char *suffix; // after the log's name, in the name proposed
        QKeySequence shortcut;
        Tabs tabs;
    };
    static const std::vector<Action> &actions();

    // Exports what the current tab of tabs shows; dialogs belong to window.
    Exporter(QTabWidget *tabs, QWidget *window);

    // The export to path. false, with failed() saying why, if there is
    // nothing to export or the file cannot be written.
    bool write(Kind kind, const QString &path);
    // The file dialog, then write().
    void choose(Kind kind);

signals:
    void status(const QString &message, int timeout);
    void failed(const QString &message);

private:
    // The export's bytes; false, with message said or empty for a tab that
    // has no such export.
    bool content(Kind kind, const QString &path, QByteArray &bytes, QString &message) const;

    QTabWidget *m_tabs;
    QWidget *m_window;
};

#endif
