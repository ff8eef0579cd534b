// SPDX-License-Identifier: GPL-3.0-or-later

#include "WriteFile.h"

#include <QSaveFile>

// Writes through a QSaveFile, whose temporary file takes path's place only at commit; reason
// changes only on failure.
bool writeFile(const QString &path, const QByteArray &bytes, QString &reason)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        reason = file.errorString();
        return false;
    }
    return true;
}
