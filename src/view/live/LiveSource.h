// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LIVESOURCE_H
#define LIVESOURCE_H

#include "LinkSettings.h"

#include <QObject>
#include <functional>
#include <memory>

class QIODevice;

// A kind of device a live link reads: it opens, claims and sets up its
// device, and says why it failed; the link reads whatever it opened as a
// QIODevice. A serial port is one kind (SerialSource); a socket or a
// Bluetooth serial link would be another, one class each, chosen in
// makeLiveSource().
class LiveSource : public QObject
{
    Q_OBJECT

public:
    using Take = std::function<void(const char *data, qint64 size)>;

    explicit LiveSource(LinkSettings settings, QObject *parent = nullptr);

    [[nodiscard]] const LinkSettings &settings() const { return m_settings; }
    // The device opened, ready to read; nullptr, with why said in refusal,
    // if it cannot be. The source keeps it.
    virtual QIODevice *open(LinkRefusal &refusal) = 0;
    // The device closed and let go of; nothing if it is not open.
    virtual void close() = 0;
    // After fault(): why the device failed, in the system's words; empty
    // when it did not, and the link reads on. Bytes it still held on the
    // way go to take.
    virtual QString faultReason(const Take &take) = 0;

signals:
    // The device reported a fault: ask faultReason().
    void fault();

private:
    LinkSettings m_settings;
};

// The source for settings: today every path is a serial port.
std::unique_ptr<LiveSource> makeLiveSource(const LinkSettings &settings);

#endif
