// SPDX-License-Identifier: GPL-3.0-or-later

#include "LiveLink.h"

#include "LiveSource.h"
#include "LogModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// 64 KiB: a second of the fastest line in few reads, with room to spare.
constexpr qint64 readBlock = qint64 {64} * 1024;

} // namespace

QString captureName(const QString &path, const QString &stamp)
{
    QString port = path;
    if (port.startsWith(QLatin1String("/dev/")))
        port = port.mid(5);
    port.replace(QLatin1Char('/'), QLatin1Char('-'));
    // A path outside /dev (/run/user/1000/logger) begins with a slash.
    while (!port.isEmpty() && !port.at(0).isLetterOrNumber())
        port.remove(0, 1);
    if (port.isEmpty())
        port = QStringLiteral("port");
    return port + QLatin1Char('-') + stamp + QStringLiteral(".log");
}

LiveLink::LiveLink(std::unique_ptr<LiveSource> source, LogModel &model, QObject *parent)
    : QObject(parent)
    , m_source(source.release())
    , m_model(model)
{
    // A child, as a device is: found, and gone, with the link.
    m_source->setParent(this);
    connect(m_source, &LiveSource::fault, this, &LiveLink::sourceFault);
}

LiveLink::~LiveLink()
{
    close();
}

bool LiveLink::isOpen() const
{
    return m_open;
}

const LinkSettings &LiveLink::settings() const
{
    return m_source->settings();
}

bool LiveLink::open(LinkRefusal &refusal)
{
    m_device = m_source->open(refusal);
    if (!m_device)
        return false;
    connect(m_device, &QIODevice::readyRead, this, &LiveLink::readAvailable);
    m_open = true;
    // No capture is no reason to refuse the port: its bytes stay in memory
    // until they are saved.
    const QString &captureDir = settings().captureDir;
    if (!QDir().mkpath(captureDir)) {
        m_captureFailure
            = tr("no capture could be made in %1: %2").arg(captureDir, QString::fromLocal8Bit(std::strerror(errno)));
        return true;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString name = captureName(settings().path, stamp);
    // A new file, never one that is there: two connections in one second
    // get -2, -3, ...
    for (int n = 1;; ++n) {
        m_capturePath = QDir(captureDir).filePath(n == 1 ? name : name.chopped(4) + QStringLiteral("-%1.log").arg(n));
        // Written straight through: every byte is in the file as soon as it
        // arrived.
        m_captureFd
            = ::open(QFile::encodeName(m_capturePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_captureFd >= 0)
            break;
        if (errno != EEXIST || n == 1000) {
            m_captureFailure = tr("no capture could be made: %1: %2")
                                   .arg(m_capturePath, QString::fromLocal8Bit(std::strerror(errno)));
            m_capturePath.clear();
            return true;
        }
    }
    return true;
}

bool LiveLink::receivedBytes(QByteArray &bytes, QString &reason) const
{
    bytes.clear();
    if (m_captured > 0) {
        QFile file(m_capturePath);
        if (!file.open(QIODevice::ReadOnly)) {
            reason = tr("%1: %2").arg(m_capturePath, file.errorString());
            return false;
        }
        // What the capture holds of this connection: no more than was
        // written, whatever else may since have been added to the file.
        bytes = file.read(m_captured);
        if (bytes.size() != m_captured) {
            reason = tr("%1: %2").arg(m_capturePath,
                file.error() != QFileDevice::NoError ? file.errorString() : tr("shorter than what was written"));
            return false;
        }
    }
    bytes += m_held;
    return true;
}

void LiveLink::readAvailable()
{
    if (drain())
        emit received();
}

bool LiveLink::capture(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(m_captureFd, data + done, std::size_t(size - done));
        if (wrote > 0) {
            done += wrote;
            m_captured += wrote;
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        // A short write has no reason of its own: the write of the rest
        // gives it ("No space left on device"). One that wrote nothing and
        // gave no reason is said so.
        const QString why = wrote < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : tr("nothing more was written");
        m_captureFailure = tr("the capture stopped at %1 bytes: %2").arg(QLocale().toString(m_captured), why);
        closeCapture();
        m_held.append(data + done, int(size - done));
        return false;
    }
    return true;
}

void LiveLink::take(const char *data, qint64 size)
{
    // The capture first: a byte the model took is a byte on disk, or in
    // memory once the capture stopped.
    if (m_captureFd >= 0)
        capture(data, size);
    else
        m_held.append(data, int(size));
    m_bytes += size;
    m_scanner.feed(reinterpret_cast<const unsigned char *>(data), std::size_t(size),
        [this](const AltData &record) { m_model.append(record); });
    m_model.noteScan(m_scanner.skippedBytes(), m_scanner.insideRecord());
}

void LiveLink::closeCapture()
{
    if (m_captureFd >= 0)
        ::close(m_captureFd);
    m_captureFd = -1;
}

bool LiveLink::drain()
{
    bool any = false;
    // Everything there is, in blocks, so that a burst costs a few calls.
    while (m_open && m_device && m_device->isOpen() && m_device->bytesAvailable() > 0) {
        const QByteArray data = m_device->read(readBlock);
        if (data.isEmpty())
            break;
        take(data.constData(), data.size());
        any = true;
    }
    return any;
}

void LiveLink::sourceFault()
{
    if (!m_open)
        return;
    // What the device had taken in before the fault is kept.
    drain();
    const QString reason = m_source->faultReason([this](const char *data, qint64 size) { take(data, size); });
    if (!reason.isEmpty())
        fail(reason);
}

void LiveLink::fail(const QString &reason)
{
    if (m_failing || !m_open)
        return;
    m_failing = true;
    // What the port had taken in before the fault is kept too.
    drain();
    close();
    m_failing = false;
    m_failure = reason;
    emit failed(reason);
}

void LiveLink::close()
{
    m_source->close();
    m_device = nullptr;
    closeCapture();
    if (m_open) {
        m_open = false;
        // The log's end: a record held back for the spike check is placed,
        // and a flight in the air ends, as altlog ends the capture.
        m_model.finish(m_scanner.skippedBytes(), m_scanner.insideRecord());
    }
}
