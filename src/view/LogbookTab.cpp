// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogbookTab.h"

#include "Logbook.h"
#include "TableModels.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Puts a table of the logbook's flights under a line that counts them, with a button that takes
// out the log of the chosen row. The rows live in the table model, so refresh() has the model read
// again before it counts. Removing goes from the selected row to its log's id, past a question, to
// the logbook, and ends in another refresh(). Failures of the model and of a removal both leave
// through failed(). Without a logbook the table stays empty and the button is disabled.
LogbookTab::LogbookTab(Logbook *logbook, QWidget *parent)
    : QWidget(parent)
    , m_logbook(logbook)
    , m_model(new LogbookTableModel(this))
    , m_table(tableView(m_model, this))
    , m_counts(new QLabel(this))
{
    m_table->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    auto *remove = new QPushButton(tr("Remove Log from Logbook..."), this);
    remove->setToolTip(tr("The log and its flights leave the logbook; the log's file is not touched."));
    connect(remove, &QPushButton::clicked, this, &LogbookTab::removeChosenLog);
    connect(m_model, &LogbookTableModel::failed, this, &LogbookTab::failed);
    auto *head = new QHBoxLayout;
    head->addWidget(m_counts, 1);
    head->addWidget(remove);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_table, 1);
    remove->setEnabled(logbook != nullptr);
    m_model->setLogbook(logbook);
    refresh();
}

void LogbookTab::refresh()
{
    m_model->refresh();
    m_table->resizeColumnsToContents();
    const int flights = m_model->rowCount();
    m_counts->setText(!m_logbook ? tr("This window keeps no logbook.")
            : flights == 1       ? tr("1 flight in %1").arg(m_logbook->path())
                                 : tr("%1 flights in %2").arg(flights).arg(m_logbook->path()));
}

void LogbookTab::removeChosenLog()
{
    // selectedRows() gives only rows selected across all their columns, so a single selected cell
    // counts as no choice.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (!m_logbook || rows.isEmpty())
        return;
    const int row = rows.first().row();
    // Taken before the question is asked: the box runs its own event loop, in which a refresh may
    // move the rows, while the id still names the same log.
    const qint64 log = m_model->logOf(row);
    if (QMessageBox::question(this, tr("altlog-view"),
            tr("Remove %1 and its flights from the logbook, with the notes written for them?\n"
               "The log's file is not touched.")
                .arg(m_model->logNameOf(row)),
            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    QString reason;
    if (!m_logbook->removeLog(log, reason)) {
        emit failed(tr("Logbook: %1").arg(reason));
        return;
    }
    refresh();
}
