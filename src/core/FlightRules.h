// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef FLIGHTRULES_H
#define FLIGHTRULES_H

#include <cstdint>

// The two heights of the flights rule, in tenths, as the altitude bytes give
// them: the rule compares integers only.
struct FlightRules
{
    int aboveTenths = 50;  // a model this far above the ground is in the air
    int spikeTenths = 500; // a lone record this far off both neighbours is corrupt
    // A contest round's maximum flight time, in seconds; 0 for none.
    std::uint32_t roundMaxSeconds = 0;
    // The launch window: seconds from a flight's start in which its highest
    // record is its launch height; 0 for none.
    std::uint32_t launchSeconds = 0;
    // The signature before a launch: a raise is a lift of the model on the
    // ground by at least raiseTenths; the raises in the signatureSeconds
    // before a flight's start are counted (0: none counted), and
    // signatureWanted is the number the round asks for (0: none asked).
    int raiseTenths = 15;
    std::uint32_t signatureSeconds = 0;
    std::uint32_t signatureWanted = 0;
    // Each flight cut into its phases (climb, glide, lift, dt), with the
    // glide's sink and the dethermaliser's start.
    bool phases = false;
};

// Valid launch windows: a second to ten minutes.
inline constexpr std::uint32_t minLaunchSeconds = 1;
inline constexpr std::uint32_t maxLaunchSeconds = 600;

// Valid raises: 0.5 to 4.9 m, and below the height that makes a flight.
inline constexpr int minRaiseTenths = 5;
inline constexpr int maxRaiseTenths = 49;
// Valid signature windows, the default, and how many raises a round may ask.
inline constexpr std::uint32_t minSignatureSeconds = 10;
inline constexpr std::uint32_t maxSignatureSeconds = 3600;
inline constexpr std::uint32_t defaultSignatureSeconds = 300;
inline constexpr std::uint32_t maxSignatureWanted = 99;
// A raise goes up, and comes back, each within this many seconds.
inline constexpr std::uint32_t raiseSeconds = 10;

// Valid maximums: a second to a day.
inline constexpr std::uint32_t minRoundMaxSeconds = 1;
inline constexpr std::uint32_t maxRoundMaxSeconds = 86400;

// Valid heights: 0.1 to the span of valid altitudes, 1222.2.
inline constexpr int minHeightTenths = 1;
inline constexpr int maxHeightTenths = 12222;

// A valid record as the flights rule sees it.
struct RulePoint
{
    std::uint32_t seconds;
    int tenths;
};

#endif
