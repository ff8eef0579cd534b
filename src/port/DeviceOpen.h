// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef DEVICEOPEN_H
#define DEVICEOPEN_H

// Opens path for reading without waiting in the open: a FIFO opens with no
// writer yet, a serial port without a carrier that a logger on three wires
// never raises. Never as the process's terminal, and closed on exec. The
// descriptor is non-blocking; -1 with errno on failure. Whoever reads it
// waits in poll, where a cancel or a hang-up reaches the wait.
int openWithoutWaiting(const char *path);

#endif
