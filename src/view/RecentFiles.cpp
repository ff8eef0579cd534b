// SPDX-License-Identifier: GPL-3.0-or-later

#include "RecentFiles.h"

#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QStringList>

namespace {

// Keeps the recent paths in QSettings alone: remember() rewrites the stored list, and fill() reads
// it back and rebuilds the menu, whose actions emit chosen() with their path.
constexpr int recentCount = 8;
const QString recentKey = QStringLiteral("recentFiles");

} // namespace

RecentFiles::RecentFiles(QMenu *menu, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
{
    fill();
}

void RecentFiles::remember(const QString &path)
{
    QSettings settings;
    QStringList recent = settings.value(recentKey).toStringList();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Taking the path out first keeps it from standing twice: remembering b in a, b, c gives b, a,
    // c.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > recentCount)
        recent.removeLast();
    settings.setValue(recentKey, recent);
    fill();
}

void RecentFiles::fill()
{
    m_menu->clear();
    const QStringList recent = QSettings().value(recentKey).toStringList();
    for (const QString &path : recent)
        m_menu->addAction(path, this, [this, path] { emit chosen(path); });
    m_menu->setEnabled(!recent.isEmpty());
}
