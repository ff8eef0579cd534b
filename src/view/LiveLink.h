// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LIVELINK_H
#define LIVELINK_H

#include "LogScanner.h"
#include "PortClaim.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <cstdint>

class LogModel;
class QSerialPort;

// A logger on a serial line, read as it sends. Every byte received is
// appended, as it arrives, to a capture file of this connection's own, and
// its records go into the model through the same scanner and flights rule
// as a file's, so that the capture read by altlog gives exactly the records
// the model holds. Runs on the thread that made it, from its event loop.
class LiveLink : public QObject
{
    Q_OBJECT

public:
    // model must outlive the link.
    LiveLink(QString path, std::uint32_t baud, LogModel &model, QObject *parent = nullptr);
    ~LiveLink() override;

    // Opens the port raw at the speed, 8N1 without flow control, drops what
    // was queued before, and makes a new capture file in captureDir. False,
    // with reason in the system's words, if either cannot be; denied tells
    // that the system refused the port to this user.
    bool open(const QString &captureDir, QString &reason, bool &denied);
    // Ends the connection: the port closed, the model finished, the capture
    // complete and closed. Nothing happens a second time.
    void close();

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] std::uint32_t baud() const { return m_baud; }
    [[nodiscard]] const QString &capturePath() const { return m_capturePath; }
    [[nodiscard]] qint64 bytes() const { return m_bytes; }
    // Why the connection ended by itself; empty while open or after close().
    [[nodiscard]] const QString &failure() const { return m_failure; }

signals:
    // Bytes arrived, and went into the capture and the model.
    void received();
    // The port or the capture failed: the connection has ended, and what
    // arrived before is kept.
    void failed(const QString &reason);

private:
    void readAvailable();
    // Takes in what the port holds; true if anything.
    bool drain();
    // Into the capture and the model; false, the link failed, if the
    // capture could not take them.
    bool take(const char *data, qint64 size);
    // Why the port failed, in the system's words; empty when it did not:
    // a read found nothing, but the line is up.
    QString systemReason();
    void fail(const QString &reason);

    QString m_path;
    std::uint32_t m_baud;
    LogModel &m_model;
    QSerialPort *m_port;
    PortClaim m_claim;
    QFile m_capture;
    QString m_capturePath;
    LogScanner m_scanner;
    qint64 m_bytes = 0;
    QString m_failure;
    bool m_failing = false;
};

// The name of a capture for the port at path, begun at the local time
// stamp: /dev/ttyUSB0 at 10:22:05 on 14 December 2026 gives
// ttyUSB0-20261214-102205.log.
QString captureName(const QString &path, const QString &stamp);

#endif
