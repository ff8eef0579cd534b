// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LIVELINK_H
#define LIVELINK_H

#include "LinkSettings.h"
#include "LogScanner.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>

class LiveSource;
class LogModel;
class QIODevice;

// A logger read as it sends, from whatever device its source opens. Every byte received is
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
    // model must outlive the link, which reads what source opens.
    LiveLink(std::unique_ptr<LiveSource> source, LogModel &model, QObject *parent = nullptr);
    ~LiveLink() override;

    // Opens the source's device and makes a new capture file in the
    // settings' capture folder. False, with why in refusal, if the device
    // cannot be opened. A capture that cannot be made leaves the bytes in
    // memory, and captureFailure() says why.
    bool open(LinkRefusal &refusal);
    // Ends the connection: the port closed, the model finished, the capture
    // complete and closed. Nothing happens a second time.
    void close();

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] const LinkSettings &settings() const;
    [[nodiscard]] const QString &path() const { return settings().path; }
    [[nodiscard]] std::uint32_t baud() const { return settings().baud; }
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
    // Whether bytes kept only in memory have not all been written by a
    // save since: the user must be asked before they go.
    [[nodiscard]] bool unsaved() const { return !m_held.isEmpty() && m_savedUpTo < m_bytes; }
    // The first bytes received were written to a file of the user's.
    void savedUpTo(qint64 bytes) { m_savedUpTo = std::max(m_savedUpTo, bytes); }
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
    // The source's fault: the connection ends, unless the device says that
    // it did not fail.
    void sourceFault();
    // Takes in what the device holds; true if anything.
    bool drain();
    // Into the capture, or memory once it failed, and the model.
    void take(const char *data, qint64 size);
    // Appends to the capture file; false, with the capture closed and its
    // failure said, if it could not take them all.
    bool capture(const char *data, qint64 size);
    void closeCapture();
    void fail(const QString &reason);

    LiveSource *m_source; // a child
    LogModel &m_model;
    QIODevice *m_device = nullptr; // the source's, while open
    int m_captureFd = -1;
    QString m_capturePath;
    qint64 m_captured = 0;    // bytes in the capture file
    QByteArray m_held;        // bytes received since the capture stopped
    QString m_captureFailure; // why it stopped; empty while whole
    bool m_open = false;      // the port's connection, until it ends
    LogScanner m_scanner;
    qint64 m_bytes = 0;
    qint64 m_savedUpTo = 0; // received bytes a save wrote
    QString m_failure;
    bool m_failing = false;
};

// The name of a capture for the port at path, begun at the local time
// stamp: /dev/ttyUSB0 at 10:22:05 on 14 December 2026 gives
// ttyUSB0-20261214-102205.log. It begins with a letter or a digit, never
// with "-", which altlog would read as an option.
QString captureName(const QString &path, const QString &stamp);

#endif
