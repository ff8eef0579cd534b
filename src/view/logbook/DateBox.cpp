// SPDX-License-Identifier: GPL-3.0-or-later

#include "DateBox.h"

#include <QKeyEvent>

DateBox::DateBox(const QString &toolTip, const QString &anyText, QWidget *parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDate(any());
    setSpecialValueText(anyText);
    setDate(any());
    setToolTip(toolTip);
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    // Over "any" the box has no sections to type into: a digit starts a
    // date, the year first, as 2026-06-14 is written.
    const QString typed = event->text();
    if (date() == any() && typed.size() == 1 && typed.at(0).isDigit()) {
        setDate(QDate::currentDate());
        setCurrentSection(QDateTimeEdit::YearSection);
        setSelectedSection(QDateTimeEdit::YearSection);
    }
    QDateEdit::keyPressEvent(event);
}
