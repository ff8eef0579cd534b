// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef HTMLSHAPE_H
#define HTMLSHAPE_H

#include <QByteArray>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

// What is amiss in a page's markup: a '<' that opens no tag (text a browser
// shows as it stands, or markup gone wrong), and each element opened a
// number of times other than it is closed. Empty for a well-formed page.
inline QStringList htmlShapeFaults(const QByteArray &html)
{
    QStringList faults;
    const QString page = QString::fromUtf8(html);
    const QRegularExpression stray(QStringLiteral("<(?![a-zA-Z/!])"));
    for (auto match = stray.globalMatch(page); match.hasNext();) {
        const qsizetype at = match.next().capturedStart();
        faults << QStringLiteral("a stray '<' at %1: %2").arg(at).arg(page.mid(at, 40));
    }
    // Elements that have no end tag.
    const QStringList empty {QStringLiteral("meta"), QStringLiteral("br"), QStringLiteral("img"), QStringLiteral("hr"),
        QStringLiteral("link"), QStringLiteral("input")};
    QMap<QString, int> open;
    const QRegularExpression tag(QStringLiteral("<(/?)([a-zA-Z][a-zA-Z0-9]*)[^>]*?(/?)>"));
    for (auto match = tag.globalMatch(page); match.hasNext();) {
        const auto found = match.next();
        const QString name = found.captured(2).toLower();
        if (empty.contains(name) || !found.captured(3).isEmpty())
            continue;
        open[name] += found.captured(1).isEmpty() ? 1 : -1;
    }
    for (auto it = open.cbegin(); it != open.cend(); ++it)
        if (it.value() != 0)
            faults << QStringLiteral("<%1> opened %2 times more than closed").arg(it.key()).arg(it.value());
    return faults;
}

#endif
