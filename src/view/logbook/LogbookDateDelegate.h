// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGBOOKDATEDELEGATE_H
#define LOGBOOKDATEDELEGATE_H

#include <QStyledItemDelegate>

// The editor of a log's date in the logbook: a date typed as 2026-06-14 or
// in the locale's short form, stored as typed; the logbook refuses aloud
// what is no date, so that what is stored is always a date the chart and
// the From and To boxes can read.
class LogbookDateDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};

#endif
