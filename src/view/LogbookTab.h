// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKTAB_H
#define LOGBOOKTAB_H

#include <QWidget>

class Logbook;
class LogbookTableModel;
class QLabel;
class QTableView;

// View ▸ Logbook: every flight the logbook holds, newest first, with the
// flier's model, trim and notes edited in place, and a log removed from
// the logbook (never from the disk) after the flier confirms it.
class LogbookTab : public QWidget
{
    Q_OBJECT

public:
    // logbook must outlive the tab; nullptr: the window keeps none.
    explicit LogbookTab(Logbook *logbook, QWidget *parent = nullptr);

    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] LogbookTableModel *tableModel() const { return m_model; }
    // The rows read again, after the logbook changed.
    void refresh();
    // Removes the log of the chosen row, once the flier confirms it.
    void removeChosenLog();

signals:
    void failed(const QString &message);

private:
    Logbook *m_logbook;
    LogbookTableModel *m_model;
    QTableView *m_table;
    QLabel *m_counts;
};

#endif
