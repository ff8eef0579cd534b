// SPDX-License-Identifier: GPL-3.0-or-later

#include "LiveLink.h"

#include "LogModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QtSerialPort/QSerialPort>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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

LiveLink::LiveLink(QString path, std::uint32_t baud, LogModel &model, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_baud(baud)
    , m_model(model)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &LiveLink::readAvailable);
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A timeout is no fault of the line; the rest end the connection.
        if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !m_port->isOpen())
            return;
        // A read that found nothing, the line still up: read on.
        const QString reason = systemReason();
        if (reason.isEmpty())
            m_port->clearError();
        else
            fail(reason);
    });
}

LiveLink::~LiveLink()
{
    close();
}

bool LiveLink::isOpen() const
{
    return m_open;
}

bool LiveLink::open(const QString &captureDir, QString &reason, bool &denied)
{
    denied = false;
    // A path: Qt takes a name that begins with / as the device itself.
    m_port->setPortName(m_path);
    const std::string device = QFile::encodeName(m_path).toStdString();
    if (!m_port->open(QIODevice::ReadOnly)) {
        reason = m_port->errorString();
        // Qt says "permission" both when the system refuses the device and
        // when another program holds it, by its lock file or its exclusive
        // mode: the device is asked which, and a held one named by its lock.
        if (m_port->error() == QSerialPort::PermissionError) {
            const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            const int error = fd < 0 ? errno : EBUSY;
            if (fd >= 0)
                ::close(fd);
            denied = error == EACCES || error == EPERM;
            const std::string busy = busyPortReason(device, error);
            reason = !busy.empty() ? QString::fromStdString(busy) : QString::fromLocal8Bit(std::strerror(error));
        }
        return false;
    }
    // Qt's lock file and exclusive mode keep out its own kind; the flock
    // keeps out altlog, which reads a port raw, and root.
    if (const std::string why = m_claim.claim(int(m_port->handle()), device, false); !why.empty()) {
        reason = QString::fromStdString(why);
        m_port->close();
        return false;
    }
    // The frame of a logger on three wires: 8N1, no flow control, at the
    // speed asked for.
    if (!m_port->setBaudRate(qint32(m_baud)) || !m_port->setDataBits(QSerialPort::Data8)
        || !m_port->setParity(QSerialPort::NoParity) || !m_port->setStopBits(QSerialPort::OneStop)
        || !m_port->setFlowControl(QSerialPort::NoFlowControl)) {
        reason = m_port->errorString();
        m_claim.release();
        m_port->close();
        return false;
    }
    // What was queued before the line was set may be garbled by its old
    // settings: the command line drops it too.
    m_port->clear(QSerialPort::Input);

    m_open = true;
    // No capture is no reason to refuse the port: its bytes stay in memory
    // until they are saved.
    if (!QDir().mkpath(captureDir)) {
        m_captureFailure
            = tr("no capture could be made in %1: %2").arg(captureDir, QString::fromLocal8Bit(std::strerror(errno)));
        return true;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString name = captureName(m_path, stamp);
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
    while (m_open && m_port->isOpen() && m_port->bytesAvailable() > 0) {
        const QByteArray data = m_port->read(readBlock);
        if (data.isEmpty())
            break;
        take(data.constData(), data.size());
        any = true;
    }
    return any;
}

QString LiveLink::systemReason()
{
    // Qt's own text may carry an errno that a later call left behind (a
    // logger unplugged reads as "No such file or directory"): the device
    // is asked again, and whatever it still holds is taken in on the way.
    drain();
    const int fd = int(m_port->handle());
    // A read of no bytes is no hang-up by itself: Qt meets one when another
    // reader of the line took the bytes first. The line says whether it hung
    // up (a logger unplugged, a pseudo-terminal's master closed): POLLHUP,
    // or EIO at read.
    pollfd line {fd, POLLIN, 0};
    const bool hungUp = fd >= 0 && ::poll(&line, 1, 0) > 0 && (line.revents & POLLHUP) != 0;
    char block[4096];
    for (int reads = 0; fd >= 0 && reads < 256 && m_open; ++reads) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got > 0) {
            take(block, got);
            continue;
        }
        if (got == 0)
            return hungUp ? tr("the line hung up") : QString();
        if (errno == EINTR)
            continue;
        if (errno == EIO)
            return tr("the line hung up");
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return QString::fromLocal8Bit(std::strerror(errno));
        break;
    }
    return hungUp ? tr("the line hung up") : m_port->errorString();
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
    emit failed(reason); // cppcheck-suppress shadowFunction
}

void LiveLink::close()
{
    m_claim.release();
    if (m_port->isOpen())
        m_port->close();
    closeCapture();
    if (m_open) {
        m_open = false;
        // The log's end: a record held back for the spike check is placed,
        // and a flight in the air ends, as altlog ends the capture.
        m_model.finish(m_scanner.skippedBytes(), m_scanner.insideRecord());
    }
}
