// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef ENDINGSIGNALS_H
#define ENDINGSIGNALS_H

#include <csignal>

// Every signal whose default action ends the process, but for the faults,
// which are left to the sanitizers and the system: after a fault, nothing
// of ours can be trusted to run. Both programs restore a port's line on
// each of them, so that no way of ending one leaves the line raw,
// exclusive and locked; a signal the parent ignored (nohup) stays ignored.
inline constexpr int endingSignals[]
    = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

#endif
