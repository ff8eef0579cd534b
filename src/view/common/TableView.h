// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef TABLEVIEW_H
#define TABLEVIEW_H

class QAbstractItemModel;
class QSplitter;
class QTableView;
class QWidget;

// A read-only view of rows over model: whole rows chosen, several at once
// (a log's flights for their cards), and every row as high as the font, so
// that the view never measures rows, however many there are.
QTableView *tableView(QAbstractItemModel *model, QWidget *parent);

// Widens pane of splitter, which holds table, until table's columns up to
// lastColumn are in view, the pane taking at most share of the splitter's
// width; never narrows it. For a splitter on screen.
void widenToShow(QSplitter *splitter, int pane, const QTableView *table, int lastColumn, double share);

#endif
