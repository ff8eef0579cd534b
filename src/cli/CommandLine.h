// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "Flights.h"
#include "FlyOff.h"
#include "Formats.h"
#include "ResultsPage.h"
#include "Terminal.h"

#include <optional>
#include <string>
#include <termios.h>
#include <vector>

struct Options
{
    const Format *format = formats[0];
    bool summary = false;
    bool flights = false;
    bool withLog = false;    // records carry their log; summary and flights always do
    FlightRules flightRules; // checked even without flights
    // An altitude fly-off: the flights of every log ranked in one table;
    // implies flights, needs a maximum.
    bool rank = false;
    // Each flight's phases as rows, in place of the flights (--phases=table).
    bool phasesTable = false;
    StartWindow window;           // the flights kept; checked even without flights
    std::optional<BaudRate> baud; // for terminal LOGs; else their own speed
    // A fly-off's results as a web page (-f html), headed by the round.
    bool html = false;
    RoundHeader round;
    // The organisers' list of competitors, read once the options are; a
    // fly-off's only.
    const char *roster = nullptr;
    // The command line as typed, before options are sorted out of it, for
    // the results page to print.
    QByteArrayList arguments;
    // As given: paths are bytes, and "-" is standard input.
    std::vector<const char *> logs;
};

struct CommandLine
{
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    Options options;
    std::string error; // for Error: the message after "altlog: "
};

// Line speeds that --baud accepts: the standard rates from 50 to 4000000.
// False when the system has no such rate.
bool parseBaudRate(const char *text, BaudRate &baud);

// A height for --above or --spike: [0-9]+(\.[0-9])?, from 0.1 to 1222.2,
// in tenths. False for anything else.
bool parseHeight(const char *text, int &tenths);

// A round's maximum for --max: digits only, whole seconds from 1 to 86400.
bool parseRoundMax(const char *text, std::uint32_t &seconds);

// What --help prints.
extern const char helpText[];

// The options as the parser takes them, one entry each: the long name,
// whether it takes a value (no, required or optional, as getopt_long), and
// its short letter, or 0. What --help must list, and what scripts/run reads
// from it.
struct OptionEntry
{
    const char *name;
    int hasValue;
    char letter;
};
std::vector<OptionEntry> optionEntries();

// Parses as GNU tools do: options anywhere, "--" ends them, long options may
// be abbreviated, and --help or --version wins as soon as it is seen. May
// reorder argv.
CommandLine parseCommandLine(int argc, char *argv[]);

#endif
