// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef SERIALSOURCE_H
#define SERIALSOURCE_H

#include "LiveSource.h"
#include "PortClaim.h"

class QSerialPort;

// A logger on a serial line: the port opened raw at the speed asked, 8N1
// without flow control, claimed for this reader alone as altlog claims it,
// and what was queued before dropped. A hang-up (a logger unplugged, a
// pseudo-terminal's master closed) is told from a read that found nothing.
class SerialSource : public LiveSource
{
    Q_OBJECT

public:
    explicit SerialSource(LinkSettings settings, QObject *parent = nullptr);
    ~SerialSource() override;

    QIODevice *open(LinkRefusal &refusal) override;
    void close() override;
    QString faultReason(const Take &take) override;

private:
    QSerialPort *m_port;
    PortClaim m_claim;
    // The descriptor the claim is taken on, before the port opens, and held
    // while it is read: a flock belongs to the open file, so it keeps the
    // port's own descriptor claimed too.
    int m_claimFd = -1;
};

#endif
