// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DATEBOX_H
#define DATEBOX_H

#include <QDate>
#include <QDateEdit>

// One end of a range of dates, "any" at its least: picked from a calendar,
// or typed as 2026-06-14 over "any" too, which a plain date box showing
// its special text would not take.
class DateBox : public QDateEdit
{
    Q_OBJECT

public:
    // The date that means "any": no logger predates it.
    static QDate any() { return {2000, 1, 1}; }

    DateBox(const QString &toolTip, const QString &anyText, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

#endif
