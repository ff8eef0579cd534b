// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef ROUNDDIALOG_H
#define ROUNDDIALOG_H

#include "FlyOffSetup.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// Asks a jury once for a fly-off round: the contest, its class, the round,
// its date and the judges for the heading; the organisers' roster; and
// the round's maximum, heights and launch window for every open log.
class RoundDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RoundDialog(const FlyOffSetup &setup, QWidget *parent = nullptr);

    [[nodiscard]] FlyOffSetup setup() const;

private:
    QLineEdit *m_contest;
    QLineEdit *m_class;
    QLineEdit *m_round;
    QLineEdit *m_date;
    QPlainTextEdit *m_jury;
    QLineEdit *m_roster;
    QCheckBox *m_setRules;
    QSpinBox *m_max;
    QDoubleSpinBox *m_above;
    QDoubleSpinBox *m_spike;
    QSpinBox *m_launch;
    QSpinBox *m_signature;
    QSpinBox *m_signatureWindow;
    QDoubleSpinBox *m_raise;
};

#endif
