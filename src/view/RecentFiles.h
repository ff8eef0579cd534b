// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef RECENTFILES_H
#define RECENTFILES_H

#include <QObject>

class QMenu;

// File ▸ Open Recent: the last eight logs opened from a file, newest first,
// kept in the settings across sessions.
class RecentFiles : public QObject
{
    Q_OBJECT

public:
    // Fills menu, and keeps it filled.
    explicit RecentFiles(QMenu *menu, QObject *parent = nullptr);

    // path, made absolute, to the top of the list.
    void remember(const QString &path);

signals:
    // The user chose path from the menu.
    void chosen(const QString &path);

private:
    void fill();

    QMenu *m_menu;
};

#endif
