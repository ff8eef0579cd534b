// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLYOFFSETUP_H
#define FLYOFFSETUP_H

#include "FlightRules.h"
#include "ResultsPage.h"

#include <QString>
#include <optional>

// What a jury sets once for a fly-off round, remembered until it is set
// again: the round's heading for the sheet and the page, the organisers'
// roster, and the rules every open log is read with (none until the jury
// sets them: each log keeps its own).
struct FlyOffSetup
{
    RoundHeader header;
    QString rosterPath; // empty for none
    std::optional<FlightRules> rules;

    // From the user's settings, as last saved.
    static FlyOffSetup load();
    // False when the settings could not be written: the round holds for
    // this run only.
    [[nodiscard]] bool save() const;
};

#endif
