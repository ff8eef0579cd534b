// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookDateDelegate.h"

#include "LogbookDate.h"

#include <QDate>
#include <QLineEdit>
#include <QLocale>

QWidget *LogbookDateDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    // Free text, read as a whole once Enter is pressed: a date box's
    // sections took 2026-06-14 typed over them as 2026-01-06.
    auto *editor = new QLineEdit(parent);
    editor->setPlaceholderText(QDate(2026, 6, 14).toString(Qt::ISODate));
    editor->setToolTip(tr("A date, as %1 or %2")
                           .arg(QDate(2026, 6, 14).toString(Qt::ISODate),
                               QLocale().toString(QDate(2026, 6, 14), QLocale::ShortFormat)));
    return editor;
}

void LogbookDateDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The logbook keeps the date with the time of day the log was made.
    const QString kept = index.data(Qt::EditRole).toString();
    const QDate date = typedDate(kept.left(10));
    auto *line = static_cast<QLineEdit *>(editor);
    line->setText(date.isValid() ? date.toString(Qt::ISODate) : kept);
    line->selectAll();
}

void LogbookDateDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // What was typed, which the logbook reads as a date or refuses aloud.
    model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
}
