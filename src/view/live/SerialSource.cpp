// SPDX-License-Identifier: GPL-3.0-or-later

#include "SerialSource.h"

#include "DeviceOpen.h"

#include <QFile>
#include <QtSerialPort/QSerialPort>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

SerialSource::SerialSource(LinkSettings settings, QObject *parent)
    : LiveSource(std::move(settings), parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A timeout is no fault of the line; the rest may end the connection.
        if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError && m_port->isOpen())
            emit fault();
    });
}

SerialSource::~SerialSource()
{
    SerialSource::close();
}

namespace {

// A device that would not open, in its user's words: refused to the user,
// or held by another program, named by its lock file where one names it.
void refuseFor(const std::string &device, int error, LinkRefusal &refusal)
{
    refusal.denied = error == EACCES || error == EPERM;
    const std::string busy = busyPortReason(device, error);
    refusal.reason = !busy.empty() ? QString::fromStdString(busy) : QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QIODevice *SerialSource::open(LinkRefusal &refusal)
{
    refusal = {};
    const QString &path = settings().path;
    // A path: Qt takes a name that begins with / as the device itself.
    m_port->setPortName(path);
    const std::string device = QFile::encodeName(path).toStdString();
    // The claim comes first, on a descriptor of our own that changes
    // nothing of the line: QSerialPort sets exclusive mode and the line's
    // speed as it opens, and clears exclusive mode as it closes, which a
    // refused open must never do to a line another program reads.
    m_claimFd = openWithoutWaiting(device.c_str());
    if (m_claimFd < 0) {
        refuseFor(device, errno, refusal);
        return nullptr;
    }
    if (const std::string why = m_claim.claim(m_claimFd, device, false); !why.empty()) {
        refusal.reason = QString::fromStdString(why);
        close();
        return nullptr;
    }
    if (!m_port->open(QIODevice::ReadOnly)) {
        refusal.reason = m_port->errorString();
        // Qt says "permission" both when the system refuses the device and
        // when another program holds it, by its lock file or its exclusive
        // mode: the device is asked which, and a held one named by its lock.
        if (m_port->error() == QSerialPort::PermissionError) {
            refuseFor(device, EBUSY, refusal);
            // Qt's own lock file of a process that is gone, which Qt would
            // take over but may not remove.
            if (const std::string stale = staleLockAdvice(device); !stale.empty())
                refusal.reason = QString::fromStdString(stale);
        }
        close();
        return nullptr;
    }
    // The frame of a logger on three wires: 8N1, no flow control, at the
    // speed asked for.
    if (!m_port->setBaudRate(qint32(settings().baud)) || !m_port->setDataBits(QSerialPort::Data8)
        || !m_port->setParity(QSerialPort::NoParity) || !m_port->setStopBits(QSerialPort::OneStop)
        || !m_port->setFlowControl(QSerialPort::NoFlowControl)) {
        refusal.reason = m_port->errorString();
        close();
        return nullptr;
    }
    // What was queued before the line was set may be garbled by its old
    // settings: the command line drops it too.
    m_port->clear(QSerialPort::Input);
    return m_port;
}

void SerialSource::close()
{
    m_claim.release();
    if (m_port->isOpen())
        m_port->close();
    if (m_claimFd >= 0)
        ::close(m_claimFd);
    m_claimFd = -1;
}

QString SerialSource::faultReason(const Take &take)
{
    // Qt's own text may carry an errno that a later call left behind (a
    // logger unplugged reads as "No such file or directory"): the device is
    // asked again, and whatever it still holds is taken in on the way.
    const int fd = int(m_port->handle());
    // A read of no bytes is no hang-up by itself: Qt meets one when another
    // reader of the line took the bytes first. The line says whether it hung
    // up: POLLHUP, or EIO at read.
    pollfd line {fd, POLLIN, 0};
    const bool hungUp = fd >= 0 && ::poll(&line, 1, 0) > 0 && (line.revents & POLLHUP) != 0;
    const QString hangUp = tr("the line hung up");
    QString reason = hungUp ? hangUp : m_port->errorString();
    char block[4096];
    for (int reads = 0; fd >= 0 && reads < 256; ++reads) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got > 0) {
            take(block, got);
            continue;
        }
        if (got == 0) {
            reason = hungUp ? hangUp : QString();
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EIO)
            reason = hangUp;
        else if (errno != EAGAIN && errno != EWOULDBLOCK)
            reason = QString::fromLocal8Bit(std::strerror(errno));
        break;
    }
    // A read that found nothing, the line still up: read on.
    if (reason.isEmpty())
        m_port->clearError();
    return reason;
}
