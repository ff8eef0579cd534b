// SPDX-License-Identifier: GPL-3.0-or-later

#include "TableView.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <algorithm>
#include <numeric>

// Makes the table that lists rows, and gives a table's pane more of its splitter when its columns
// are cut off. widenToShow measures the header's sections as they are, so columns must have their
// widths before it is called.
QTableView *tableView(QAbstractItemModel *model, QWidget *parent)
{
    auto *table = new QTableView(parent);
    table->setModel(model);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    return table;
}

void widenToShow(QSplitter *splitter, int pane, const QTableView *table, int lastColumn, double share)
{
    // A splitter not on screen may not be laid out yet, so its sizes would mean nothing.
    if (!splitter->isVisible() || lastColumn >= table->model()->columnCount())
        return;
    const int right
        = table->horizontalHeader()->sectionPosition(lastColumn) + table->horizontalHeader()->sectionSize(lastColumn);
    const int missing = right - table->viewport()->width();
    if (missing <= 0)
        return;
    QList<int> sizes = splitter->sizes();
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    // With sizes {300, 700}, pane 0, 200 pixels missing and a share of 0.4, wanted is min(500,
    // 400) = 400; the other pane gives 100 and keeps 600.
    const int wanted = std::min(sizes[pane] + missing, int(total * share));
    if (wanted <= sizes[pane])
        return;
    // The other panes give the room, in proportion.
    const int others = total - sizes[pane];
    const int give = wanted - sizes[pane];
    for (int i = 0; i < sizes.size(); ++i)
        if (i != pane && others > 0)
            sizes[i] -= give * sizes[i] / others;
    sizes[pane] = wanted;
    splitter->setSizes(sizes);
}
