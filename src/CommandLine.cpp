/*
 * Turns argv into a CommandLine by running getopt_long to its end. Each option writes its own
 * field of Options, and a later repeat overwrites an earlier one. The first mistake stops the
 * parse with Action::Error and a message, and --help or --version stops it with its own action, so
 * options after either are not looked at. Only a parse that reaches the end fills in logs, from
 * what getopt has moved behind the options.
 */
#include "CommandLine.h"

#include "Terminal.h"

#include <cstring>
#include <getopt.h>

namespace {

// Above every char value, so these cannot be mistaken for a short option's letter in the switch.
enum LongOnly { optHelp = 256, optVersion };

const option longOptions[] = {
    {"format", required_argument, nullptr, 'f'},
    {"summary", no_argument, nullptr, 's'},
    {"baud", required_argument, nullptr, 'b'},
    {"help", no_argument, nullptr, optHelp},
    {"version", no_argument, nullptr, optVersion},
    {nullptr, 0, nullptr, 0},
};

// ':' first: a missing argument is told apart from an unknown option.
const char shortOptions[] = ":f:sb:";

const char *longName(int val)
{
    for (const option *o = longOptions; o->name; ++o)
        if (o->val == val)
            return o->name;
    return "";
}

// The name must match whole and in lower case: CSV or js fails, and format then keeps its value.
bool parseFormat(const char *name, Format &format)
{
    static const struct
    {
        const char *name;
        Format format;
    } formats[] = {{"text", Format::Text}, {"csv", Format::Csv}, {"json", Format::Json}};
    for (const auto &f : formats) {
        if (std::strcmp(name, f.name) == 0) {
            format = f.format;
            return true;
        }
    }
    return false;
}

// getopt's own messages are silenced: they name the program by the path it
// was started by, and come translated. These read as glibc's do in English.
// element is the argument getopt stopped at, for a long option.
std::string optionError(int result, const char *element)
{
    const bool isLong = std::strncmp(element, "--", 2) == 0;
    if (result == ':') {
        if (isLong)
            return std::string("option '--") + longName(optopt) + "' requires an argument";
        return std::string("option requires an argument -- '") + char(optopt) + "'";
    }
    // getopt_long leaves optopt at 0 for an unknown or ambiguous long name, and sets it to val
    // when --summary=x brings an argument it cannot take.
    if (optopt != 0 && isLong)
        return std::string("option '--") + longName(optopt) + "' doesn't allow an argument";
    if (optopt != 0)
        return std::string("invalid option -- '") + char(optopt) + "'";
    // An unknown long option, or an abbreviation that fits several.
    const char *name = element + 2;
    // Leaves out any =value. No two names here share a first letter, so only an empty name, as in
    // --=x, matches more than one.
    const std::size_t length = std::strcspn(name, "=");
    int matches = 0;
    for (const option *o = longOptions; o->name; ++o)
        matches += std::strncmp(o->name, name, length) == 0;
    if (matches > 1)
        return std::string("option '") + std::string(element, length + 2) + "' is ambiguous";
    return std::string("unrecognized option '") + element + "'";
}

} // namespace

CommandLine parseCommandLine(int argc, char *argv[])
{
    CommandLine line;
    opterr = 0;
    for (;;) {
        const int c = getopt_long(argc, argv, shortOptions, longOptions, nullptr);
        if (c == -1)
            break;
        switch (c) {
        case 'f':
            if (!parseFormat(optarg, line.options.format)) {
                line.action = CommandLine::Action::Error;
                line.error = std::string("unknown format '") + optarg + "' (text, csv, json)";
                return line;
            }
            break;
        case 's':
            line.options.summary = true;
            break;
        case 'b': {
            speed_t speed;
            if (!parseBaudRate(optarg, speed)) {
                line.action = CommandLine::Action::Error;
                line.error = std::string("unsupported speed '") + optarg + "'";
                return line;
            }
            line.options.baud = speed;
            break;
        }
        case optHelp:
            line.action = CommandLine::Action::Help;
            return line;
        case optVersion:
            line.action = CommandLine::Action::Version;
            return line;
        default:
            line.action = CommandLine::Action::Error;
            line.error = optionError(c, argv[optind - 1]);
            return line;
        }
    }
    // logs points into argv, which must outlive it; with no operand, optind equals argc and logs
    // stays empty.
    line.options.logs.assign(argv + optind, argv + argc);
    return line;
}
