// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLYOFFPANEL_H
#define FLYOFFPANEL_H

#include "FlyOffRound.h"
#include "FlyOffSetup.h"

#include <QWidget>
#include <memory>
#include <vector>

class FlyOffTableModel;
class QLabel;
class QLineEdit;
class QTableView;

// Compare's Fly-off order: the start window at its head (From and To, one
// for all open logs; every flight when both are empty), and the flights of
// the open logs that start in it, ranked as an altitude fly-off scores them;
// or, where the logs cannot be ranked together, why.
class FlyOffPanel : public QWidget
{
    Q_OBJECT

public:
    explicit FlyOffPanel(QWidget *parent = nullptr);
    ~FlyOffPanel() override;

    // The open logs, in the order of their tabs: ranked anew.
    void setLogs(std::vector<FlyOffLog> logs);
    // The start window, as From and To would take it ("10:00:00", or empty
    // for no end); false for a time that is not one, which ranks nothing
    // until the window is a clock time again.
    bool setWindow(const QString &from, const QString &to);

    // The round's heading, roster and rules, as the jury set them: the
    // roster read anew, and the logs ranked anew. False, and the round
    // refused saying why, when the roster cannot be read.
    bool setSetup(const FlyOffSetup &setup);
    [[nodiscard]] const FlyOffSetup &setup() const { return m_setup; }

    [[nodiscard]] const FlyOffRound &round() const { return *m_round; }
    [[nodiscard]] QTableView *table() const { return m_table; }
    [[nodiscard]] FlyOffTableModel *tableModel() const { return m_model; }
    [[nodiscard]] QString message() const;

signals:
    // Ranked after refusals: each of them, said since the last ranking.
    void rankedAfter(const QStringList &refusals);
    // The jury set the round in its dialog: to be remembered, and its
    // rules given to every log.
    void setupChosen(const FlyOffSetup &setup);

private:
    void rankAgain();

    void showSetup();

    std::vector<FlyOffLog> m_logs;
    StartWindow m_window;
    FlyOffSetup m_setup;
    Roster m_roster;
    QString m_rosterError;  // the roster chosen cannot be read
    QString m_windowError;  // the window typed is no clock time
    QStringList m_refusals; // since the last ranking
    std::unique_ptr<FlyOffRound> m_round;
    QLineEdit *m_from;
    QLineEdit *m_to;
    QLabel *m_roundLabel;
    QLabel *m_message;
    FlyOffTableModel *m_model;
    QTableView *m_table;
};

#endif
