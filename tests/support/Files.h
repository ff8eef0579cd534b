// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FILES_H
#define FILES_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Writes bytes to path, byte for byte, as the names that are not UTF-8
// need; false if any step failed.
inline bool writeFile(const QByteArray &path, const std::string &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    return ::close(fd) == 0 && written;
}

// A file's bytes; empty if it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

#endif
