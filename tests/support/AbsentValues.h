// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef ABSENTVALUES_H
#define ABSENTVALUES_H

// Flights that lack one value each, under the settings that show its
// column: a time with no time behind it must read "-" wherever the viewer
// shows it, never midnight or another field's time.

#include "Flight.h"

#include <vector>

struct AbsentValue
{
    const char *name; // the row's: what is absent, and the fault it guards
    const char *key;
    bool clock;
    Flight flight;
};

inline std::vector<AbsentValue> absentValues()
{
    // A flight from 10:13:56 to 10:55:52 that landed.
    Flight base;
    base.number = 1;
    base.startSeconds = 36836;
    base.endSeconds = 39352;
    base.landed = true;
    base.maxSeconds = 37000;
    base.maxTenths = 1500;
    Flight phases = base;
    phases.phasesFound = true; // no dt (its seconds 0: midnight), no glide sink
    Flight launch = base;
    launch.launchWindow = 20;
    launch.launchAtSeconds = base.startSeconds; // no launch height, the start's time
    Flight raises = base;
    raises.signatureWindow = 300;
    Flight max = base;
    max.roundMaxSeconds = 120;
    max.landed = false; // seen for 60 s of the 120 and not down: unknown, no height at the maximum
    max.endSeconds = base.startSeconds + 60;
    Flight unbounded = base;
    unbounded.landed = false;
    return {
        {"no dt: its time is no midnight", "dt_hours", true, phases},
        {"no dt: its hours", "dt_hours", false, phases},
        {"no dt: its height", "dt_height", false, phases},
        {"no dt: its sink", "dt_sink", false, phases},
        {"too little glide: no glide sink", "glide_sink", false, phases},
        {"no launch height: its time is not the start's", "launch_height_hours", true, launch},
        {"no launch height", "launch_height", false, launch},
        {"no raise: the first's time is no midnight", "signature_first_hours", true, raises},
        {"no raise: the last's time", "signature_last_hours", true, raises},
        {"unproven at the maximum: no height there", "height_at_max", false, max},
        {"not landed: no bound on its duration", "duration_max", false, unbounded},
    };
}

#endif
