// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTS_H
#define FLIGHTS_H

// The flights rule, in its parts: the rules' settings (FlightRules.h), a
// flight (Flight.h), the spike filter (SpikeFilter.h), the ground window
// (GroundWindow.h) and the state machine that finds flights over them
// (FlightFinder.h).
#include "Flight.h"
#include "FlightFinder.h"
#include "FlightRules.h"

#endif
