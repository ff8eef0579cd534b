// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKTAB_H
#define LOGBOOKTAB_H

#include "Logbook.h"

#include <QWidget>

class LogbookChart;
class LogbookTableModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

// View ▸ Logbook: the flights the logbook holds, found by a text and a
// range of dates and sorted by any column, all in SQL; a chart of one
// number over the date; the flier's model, trim and notes edited in place;
// a flight's log opened again from the row; a log removed from the
// logbook (never from the disk) after the flier confirms it.
class LogbookTab : public QWidget
{
    Q_OBJECT

public:
    // logbook must outlive the tab; nullptr: the window keeps none.
    explicit LogbookTab(Logbook *logbook, QWidget *parent = nullptr);

    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] LogbookTableModel *tableModel() const { return m_model; }
    [[nodiscard]] LogbookChart *chart() const { return m_chart; }
    [[nodiscard]] QLineEdit *filterBox() const { return m_filter; }
    [[nodiscard]] QDateEdit *fromBox() const { return m_from; }
    [[nodiscard]] QDateEdit *toBox() const { return m_to; }
    [[nodiscard]] QComboBox *numberBox() const { return m_number; }
    // The line under the table: the flights shown, and the edits waiting.
    [[nodiscard]] QString countsText() const;
    // The rows read again, after the logbook changed; once the cell being
    // edited is closed, so that nothing typed is lost to it.
    void refresh();
    // The rows read again if another window wrote to the logbook since
    // they were read.
    void followOthers();
    // The chart drawn now for the rows shown, rather than once typing
    // pauses.
    void drawChart();
    // Removes the log of the chosen row, once the flier confirms it.
    void removeChosenLog();
    // The flight of row r shown in its log: the log found where it was
    // last seen, or located by the flier.
    void openRow(int r);
    // The rows shown, as File ▸ Export logbook as CSV writes them; false,
    // with reason, if the logbook cannot be read.
    bool csv(QByteArray &bytes, QString &reason) const;

signals:
    void failed(const QString &message);
    // The log at path is to be opened with the sighting's settings, and its
    // flight shown: the one that starts at the sighting's second.
    void openFlight(const QString &path, const LogbookSighting &sighting);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The filter and the dates into the model's query.
    void queryChanged();
    void showCounts();
    void chooseFlight(qint64 flight);

    Logbook *m_logbook;
    LogbookTableModel *m_model;
    QTableView *m_table;
    LogbookChart *m_chart;
    QLineEdit *m_filter;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QComboBox *m_number;
    QLabel *m_counts;
    // The chart follows typing once it pauses: a keystroke costs the
    // table's query alone.
    QTimer *m_chartLater;
    // While shown, other windows' writes are looked for this often.
    QTimer *m_follow;
    qint64 m_dataVersion = -1;
    bool m_stale = false;
};

#endif
