// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKSETTINGSDIALOG_H
#define LOGBOOKSETTINGSDIALOG_H

#include <QDialog>

class QLabel;
class QLineEdit;

// View ▸ Logbook Settings: where the logbook is kept, an SQLite file or a
// club's PostgreSQL server by its URL. What is typed is checked as
// --logbook checks it: a password in the URL is refused, saying where it
// belongs instead. Empty: the data folder's file.
class LogbookSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // where: what is kept now; empty for the data folder's file.
    explicit LogbookSettingsDialog(const QString &where, QWidget *parent = nullptr);

    // What the flier chose, as typed; empty for the data folder's file.
    [[nodiscard]] QString where() const;
    [[nodiscard]] QLineEdit *whereBox() const { return m_where; }
    // Why what is typed cannot be kept; empty while it can.
    [[nodiscard]] QString problem() const;

    void accept() override;

private:
    void chooseFile();

    QLineEdit *m_where;
    QLabel *m_problem;
};

#endif
