// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookDateDelegate.h"

#include <QDate>
#include <QDateEdit>

// Edits a log's date as a whole day: the box is filled from the first ten characters of the
// model's text, and a QDate goes back to the model.
QWidget *LogbookDateDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    auto *editor = new QDateEdit(parent);
    editor->setCalendarPopup(true);
    editor->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return editor;
}

void LogbookDateDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The logbook keeps the date with the time of day the log was made.
    const QDate date = QDate::fromString(index.data(Qt::EditRole).toString().left(10), Qt::ISODate);
    // A missing or unreadable date starts at today, which is what gets stored if the flier accepts
    // it unchanged.
    static_cast<QDateEdit *>(editor)->setDate(date.isValid() ? date : QDate::currentDate());
}

void LogbookDateDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = static_cast<QDateEdit *>(editor);
    // Takes in typed text the box has not yet read, which date() could otherwise miss.
    box->interpretText();
    model->setData(index, box->date(), Qt::EditRole);
}
