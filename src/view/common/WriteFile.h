// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef WRITEFILE_H
#define WRITEFILE_H

class QByteArray;
class QString;

// Writes bytes to path whole or not at all: a file that was there stays as
// it was if the write fails. false, with the system's reason, if not.
bool writeFile(const QString &path, const QByteArray &bytes, QString &reason);

#endif
