// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LIVELINK_H
#define LIVELINK_H

#include "LogScanner.h"
#include "PortClaim.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

class LogModel;
class QSerialPort;

// A logger on a serial line, read as it sends. Every byte received is
// appended, as it arrives, to a capture file of this connection's own, and
// its records go into the model through the same scanner and flights rule
// as a file's, so that the capture read by altlog gives exactly the records
// the model holds. When the capture cannot be made, or fails (a full disk),
// the port is read on all the same, and the bytes the capture does not hold
// are kept in memory until they are saved: receivedBytes() gives them all.
// Runs on the thread that made it, from its event loop.
class LiveLink : public QObject
{
    Q_OBJECT

public:
    // model must outlive the link.
    LiveLink(QString path, std::uint32_t baud, LogModel &model, QObject *parent = nullptr);
    ~LiveLink() override;

    // Opens the port raw at the speed, 8N1 without flow control, drops what
    // was queued before, and makes a new capture file in captureDir. False,
    // with reason in the system's words, if the port cannot be opened;
    // denied tells that the system refused the port to this user. A capture
    // that cannot be made leaves the bytes in memory, and captureFailure()
    // says why.
    bool open(const QString &captureDir, QString &reason, bool &denied);
    // Ends the connection: the port closed, the model finished, the capture
    // complete and closed. Nothing happens a second time.
    void close();

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] std::uint32_t baud() const { return m_baud; }
    [[nodiscard]] const QString &capturePath() const { return m_capturePath; }
    [[nodiscard]] qint64 bytes() const { return m_bytes; }
    // Whether the capture file holds every byte received.
    [[nodiscard]] bool captureWhole() const { return m_captureFailure.isEmpty(); }
    // Why the capture stopped, or could not be made; empty while it holds
    // every byte. The bytes it holds: capturedBytes(); the rest are kept in
    // memory.
    [[nodiscard]] const QString &captureFailure() const { return m_captureFailure; }
    [[nodiscard]] qint64 capturedBytes() const { return m_captured; }
    // Every byte received, from the capture and from memory; false, with
    // reason, if the capture cannot be read back.
    bool receivedBytes(QByteArray &bytes, QString &reason) const;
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
    // Into the capture, or memory once it failed, and the model.
    void take(const char *data, qint64 size);
    // Appends to the capture file; false, with the capture closed and its
    // failure said, if it could not take them all.
    bool capture(const char *data, qint64 size);
    void closeCapture();
    // Why the port failed, in the system's words; empty when it did not:
    // a read found nothing, but the line is up.
    QString systemReason();
    void fail(const QString &reason);

    QString m_path;
    std::uint32_t m_baud;
    LogModel &m_model;
    QSerialPort *m_port;
    PortClaim m_claim;
    int m_captureFd = -1;
    QString m_capturePath;
    qint64 m_captured = 0;    // bytes in the capture file
    QByteArray m_held;        // bytes received since the capture stopped
    QString m_captureFailure; // why it stopped; empty while whole
    bool m_open = false;      // the port's connection, until it ends
    LogScanner m_scanner;
    qint64 m_bytes = 0;
    QString m_failure;
    bool m_failing = false;
};

// The name of a capture for the port at path, begun at the local time
// stamp: /dev/ttyUSB0 at 10:22:05 on 14 December 2026 gives
// ttyUSB0-20261214-102205.log. It begins with a letter or a digit, never
// with "-", which altlog would read as an option.
QString captureName(const QString &path, const QString &stamp);

#endif
