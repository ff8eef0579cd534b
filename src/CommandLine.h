#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "Convert.h"

#include <optional>
#include <string>
#include <termios.h>
#include <vector>

struct Options
{
    Format format = Format::Text;
    bool summary = false;
    std::optional<speed_t> baud; // for terminal LOGs; else their own speed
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

// Parses as GNU tools do: options anywhere, "--" ends them, long options may
// be abbreviated, and --help or --version wins as soon as it is seen. May
// reorder argv.
CommandLine parseCommandLine(int argc, char *argv[]);

#endif
