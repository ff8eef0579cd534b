// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"

#include "Formats.h"
#include "LineSpeeds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <iterator>

namespace {

// The option table, the help text that describes it (below, where the header
// can declare it) and the parser all stand in this file, so that an option is
// added in one place.
enum LongOnly {
    // The long-only values start above every char, so none can equal a short option's letter or
    // the ':' and '?' that getopt returns itself. optHelp must stay the first and lowest of them:
    // optionEntries() takes any value below it for a letter.
    optHelp = 256,
    optVersion,
    optAbove,
    optSpike,
    optMax,
    optLaunch,
    optRaise,
    optSignatureWindow,
    optSignature,
    // The one option with an optional argument. getopt takes that only when it is attached, as in
    // --phases=table; in "--phases table" the word table is left over as a LOG.
    optPhases,
    optRank,
    optFrom,
    optTo,
    optRoster,
    optNotes,
    optOnlyJuniors,
    optSha256,
    optContest,
    optClass,
    optRound,
    optDate,
    optJury
};

// No entry sets a flag pointer, so getopt_long returns the last field, which the switch in
// parseCommandLine() handles. The entry of zeros ends the table for getopt and for the loops in
// this file that run until a null name. An option that also has a letter must stand in
// shortOptions too, with the same need for an argument.
const option longOptions[] = {
    {"format", required_argument, nullptr, 'f'},
    {"summary", no_argument, nullptr, 's'},
    {"flights", no_argument, nullptr, 'F'},
    {"with-log", no_argument, nullptr, 'H'},
    {"above", required_argument, nullptr, optAbove},
    {"spike", required_argument, nullptr, optSpike},
    // The only m: --m is --max.
    {"max", required_argument, nullptr, optMax},
    {"launch", required_argument, nullptr, optLaunch},
    {"raise", required_argument, nullptr, optRaise},
    {"signature-window", required_argument, nullptr, optSignatureWindow},
    {"signature", required_argument, nullptr, optSignature},
    {"phases", optional_argument, nullptr, optPhases},
    {"rank", no_argument, nullptr, optRank},
    {"from", required_argument, nullptr, optFrom},
    {"to", required_argument, nullptr, optTo},
    {"roster", required_argument, nullptr, optRoster},
    // Each of these begins as no option before them did, so that every
    // abbreviation that worked stays as it was: --n, --o and --sh are new.
    {"notes", no_argument, nullptr, optNotes},
    {"only-juniors", no_argument, nullptr, optOnlyJuniors},
    {"sha256", no_argument, nullptr, optSha256},
    {"contest", required_argument, nullptr, optContest},
    {"class", required_argument, nullptr, optClass},
    {"round", required_argument, nullptr, optRound},
    {"date", required_argument, nullptr, optDate},
    {"jury", required_argument, nullptr, optJury},
    {"baud", required_argument, nullptr, 'b'},
    {"help", no_argument, nullptr, optHelp},
    {"version", no_argument, nullptr, optVersion},
    {nullptr, 0, nullptr, 0},
};

// ':' first: a missing argument is told apart from an unknown option.
const char shortOptions[] = ":f:sFHb:";

// Turns a value from getopt back into the option's full name. optopt holds only the value, so an
// abbreviation such as --ma is still reported as --max.
const char *longName(int val)
{
    for (const option *o = longOptions; o->name; ++o)
        if (o->val == val)
            return o->name;
    return "";
}

// getopt's own messages are silenced: they name the program by the path it
// was started by, and come translated. These read as glibc's do in English.
// element is the argument getopt stopped at, for a long option.
std::string optionError(int result, const char *element)
{
    // A missing argument can come from --max or from -f, and optopt alone does not tell which form
    // was typed: for --format it holds 'f' as well. Only the element's two dashes decide the
    // wording.
    const bool isLong = std::strncmp(element, "--", 2) == 0;
    if (result == ':') {
        if (isLong)
            return std::string("option '--") + longName(optopt) + "' requires an argument";
        return std::string("option requires an argument -- '") + char(optopt) + "'";
    }
    // For a long option, getopt leaves optopt set here only when the name was recognised but came
    // with a value it does not take: --summary=x gives "option '--summary' doesn't allow an
    // argument". For an unknown or ambiguous long name optopt is 0, and the code goes on to the
    // prefix count below.
    if (optopt != 0 && isLong)
        return std::string("option '--") + longName(optopt) + "' doesn't allow an argument";
    if (optopt != 0)
        return std::string("invalid option -- '") + char(optopt) + "'";
    // An unknown long option, or an abbreviation that fits several.
    const char *name = element + 2;
    // Only the part before '=' is compared, so that --s=1 is looked up as "s".
    const std::size_t length = std::strcspn(name, "=");
    // Counts the names that begin with what was typed. "--ra" fits raise and rank, which makes 2
    // and so is ambiguous; "--foo" fits none and is unrecognized. A full name that also begins a
    // longer one, such as --signature, does not come here as ambiguous, since getopt prefers the
    // exact match.
    int matches = 0;
    for (const option *o = longOptions; o->name; ++o)
        matches += std::strncmp(o->name, name, length) == 0;
    // The length has the name's characters alone; the 2 brings back the dashes, and any "=value"
    // is left out of the message.
    if (matches > 1)
        return std::string("option '") + std::string(element, length + 2) + "' is ambiguous";
    return std::string("unrecognized option '") + element + "'";
}

} // namespace

// The defaults and ranges in this text are typed by hand, not taken from the constants that the
// parser checks against, so a change to a limit or a default has to be made here as well. The
// literals join into one string, so each line needs its own newline.
const char helpText[] = "usage: altlog [OPTION]... LOG...\n"
                        "Print the valid records of binary altitude logs, one line each.\n"
                        "\n"
                        "Each line has two right-aligned columns:\n"
                        "  time       the record's time stamp in decimal hours, 8 decimals, 11 wide\n"
                        "             (12:30:15 is 12.50416667)\n"
                        "  altitude   the altitude reading, 3 decimals, 8 wide, from -819.200 to 403.000\n"
                        "An altitude of -100.0 or lower fills its column and touches the time:\n"
                        "programs should read --format=csv or json. Records whose altitude bytes are\n"
                        "out of range are left out. LOGs are read in turn, each on its own; - is\n"
                        "standard input. A LOG may be a pipe or a device: lines come out as records\n"
                        "arrive.\n"
                        "\n"
                        "  -f, --format=FORMAT  text (the default), csv (a header line 'hours,altitude',\n"
                        "                       then unpadded rows) or json (one object per line);\n"
                        "                       html with --rank: the results as one web page\n"
                        "  -s, --summary        instead of the records, one summary per LOG: counts of\n"
                        "                       valid, dropped and cut records and skipped bytes, the\n"
                        "                       time span, steps back in time, and the first, lowest and\n"
                        "                       highest altitudes, in the chosen format\n"
                        "  -F, --flights        instead of the records, the flights of each LOG, each as\n"
                        "                       soon as it lands: start, end, time seen aloft and the\n"
                        "                       most it can have flown, ground, highest point, landed\n"
                        "  -H, --with-log       each record's line begins with its LOG: 'LOG:' in text,\n"
                        "                       a first column 'log' in csv, a \"log\" key in json\n"
                        "      --above=HEIGHT   in the air from HEIGHT over the ground (default 5.0)\n"
                        "      --spike=HEIGHT   a lone record HEIGHT off both neighbours is corrupt\n"
                        "                       (default 50.0); HEIGHT is 0.1 to 1222.2, one decimal\n"
                        "      --max=SECONDS    a contest round's maximum, 1 to 86400: each flight\n"
                        "                       gains 'maxed' (yes: its airborne records span the\n"
                        "                       maximum; no: it certainly came down before; else\n"
                        "                       unknown) and, for yes, its height over the ground\n"
                        "                       at the maximum, counted from its first airborne record\n"
                        "      --launch=SECONDS a launch window, 1 to 600: each flight gains its launch\n"
                        "                       height, the highest record from its start to SECONDS\n"
                        "                       after it, over the ground, and that record's time\n"
                        "      --raise=HEIGHT, --signature-window=SECONDS, --signature=N\n"
                        "                       the signature before a launch: the raises of at least\n"
                        "                       HEIGHT (default 1.5) on the ground in the SECONDS\n"
                        "                       (default 300) before each start, and whether they are\n"
                        "                       the N a round asks for\n"
                        "      --phases[=table] each flight cut into climb, glide, lift and dt (implies\n"
                        "                       -F): each gains its glide's sink, its glide and lift\n"
                        "                       time, and its dt's start, height and sink; with table,\n"
                        "                       a row a phase in place of the flights\n"
                        "      --rank           an altitude fly-off (implies -F, needs --max): the\n"
                        "                       flights of all LOGs in one table, ranked by the height\n"
                        "                       at the maximum rounded to the metre; then those the\n"
                        "                       log cannot prove; then the rest by duration\n"
                        "      --roster=FILE    with --rank, the competitors: a csv in UTF-8 (separated\n"
                        "                       by commas, semicolons or tabs) with the columns number,\n"
                        "                       name, nation, junior (yes/no, y/n, x/empty, 1/0,\n"
                        "                       true/false) and log (a LOG's path as given, or its\n"
                        "                       file's name), and fai_id if it has one; each row\n"
                        "                       gains the competitor's fields\n"
                        "      --notes          with --rank, each row gains 'note', the jury's notes\n"
                        "                       joined by '; ', and with --roster 'junior_rank', its\n"
                        "                       place among the junior rows by the same rule\n"
                        "      --only-juniors   with --rank and --roster, the juniors' ranking alone\n"
                        "      --sha256         with --rank, each row gains 'log_sha256', the SHA-256 of\n"
                        "                       its LOG's bytes, as sha256sum prints it\n"
                        "      --contest=TEXT, --class=TEXT, --round=TEXT, --date=TEXT, --jury=NAME\n"
                        "                       with -f html, the page's heading: the contest, its\n"
                        "                       class, the round, its date, and a judge to sign (once\n"
                        "                       a judge)\n"
                        "      --from=H:MM:SS   keep the flights that start at or after the time\n"
                        "      --to=H:MM:SS     keep the flights that start at or before the time; a\n"
                        "                       --to earlier than --from spans midnight\n"
                        "  -b, --baud=RATE      the line speed of every LOG that is a terminal (a serial\n"
                        "                       port), from 50 to 4000000; without it, the speed is\n"
                        "                       kept. A terminal LOG is read raw, and its settings are\n"
                        "                       restored afterwards, also when a signal ends altlog\n"
                        "      --help           show this help and exit\n"
                        "      --version        show the version and exit\n"
                        "\n"
                        "Exit status: 0 on success (also when no record is valid), 1 when a LOG cannot\n"
                        "be read or the output cannot be written, 2 on a bad option or no LOG given.\n"
                        "\n"
                        "Examples:\n"
                        "  altlog flight.log > flight.txt\n"
                        "  altlog -f csv *.log > all.csv\n"
                        "  xz -dc flight.log.xz | altlog --summary -\n"
                        "  altlog --baud=9600 /dev/ttyUSB0\n"
                        "  altlog -f html --rank --max=300 --roster=round.csv --round='Fly-off 1' *.log\n";

// Finds the text in lineSpeeds and returns the plain rate together with the system's code for it.
// The two arrays are tied only by position, so a new speed goes into both at the same index. On
// failure baud is left as it was.
bool parseBaudRate(const char *text, BaudRate &baud)
{
    // The system's codes for lineSpeeds, in its order.
    static const speed_t speeds[] = {B50, B75, B110, B134, B150, B200, B300, B600, B1200, B1800, B2400, B4800, B9600,
        B19200, B38400, B57600, B115200, B230400, B460800, B500000, B576000, B921600, B1000000, B1152000, B1500000,
        B2000000, B2500000, B3000000, B3500000, B4000000};
    // This compares the number of entries only; two codes in swapped places would still compile,
    // so the order has to be kept by hand.
    static_assert(std::size(speeds) == std::size(lineSpeeds), "a code for every line speed");
    const int i = lineSpeedIndex(text);
    if (i < 0)
        return false;
    baud = BaudRate {lineSpeeds[i], speeds[i]};
    return true;
}

// Reads a height as a whole number of tenths, so that no floating point or locale's decimal sign
// is involved. "12.5" is read as 12, becomes 120 and then 125; "5" becomes 50. A digit must stand
// first and after a point, so ".5", "5.", "-5" and "+5" are refused. tenths is written only on
// success, which keeps the caller's default otherwise.
bool parseHeight(const char *text, int &tenths)
{
    int value = 0;
    const char *p = text;
    if (*p < '0' || *p > '9')
        return false;
    // Stops at the first digit past the limit, so that no length overflows.
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // value is still in whole units here while the limit is in tenths, so this is only a
        // coarse bound against overflow. With the limit of 1222.2 that the help gives, "1300"
        // passes here and is refused below as 13000.
        if (value > maxHeightTenths)
            return false;
    }
    value *= 10;
    if (*p == '.') {
        // p points at the '.', so p[1] is at worst the string's terminator and may be read.
        if (p[1] < '0' || p[1] > '9')
            return false;
        value += p[1] - '0';
        p += 2;
    }
    // Whatever is left over is refused: a second decimal as in "5.25", or a unit as in "5m". The
    // range is checked in tenths only now, with the decimal included.
    if (*p != '\0' || value < minHeightTenths || value > maxHeightTenths)
        return false;
    tenths = value;
    return true;
}

namespace {

// Whole seconds from least to most: digits only, and no more of them than
// the largest value has room for: no sign, unit, fraction or overflow.
bool parseSeconds(const char *text, std::uint32_t least, std::uint32_t most, std::uint32_t &seconds)
{
    // The cap of 6 digits keeps the value at 999999 or less, so strtoul cannot overflow and the
    // cast below loses nothing. Leading zeros count: "000300" is 300, but "0000300" is refused. A
    // limit of a million or more would need a larger cap. The empty string is refused here because
    // strtoul would turn it into 0.
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > 6 || std::strspn(text, "0123456789") != length)
        return false;
    const unsigned long value = std::strtoul(text, nullptr, 10);
    // Both ends belong to the range. seconds is written only after this check, so a refused text
    // leaves the caller's value alone.
    if (value < least || value > most)
        return false;
    seconds = std::uint32_t(value);
    return true;
}

} // namespace

// Gives the header a function to declare, as parseSeconds() is local to this file. The range
// excludes 0, as the help states, and parseCommandLine() depends on that: it reads a maximum of 0
// as "--max was not given".
bool parseRoundMax(const char *text, std::uint32_t &seconds)
{
    return parseSeconds(text, minRoundMaxSeconds, maxRoundMaxSeconds, seconds);
}

// Derives the list from the table that getopt itself uses, so the two cannot drift apart. "format"
// comes out with the letter 'f', "max" with '\0' for no letter.
std::vector<OptionEntry> optionEntries()
{
    std::vector<OptionEntry> entries;
    for (const option *o = longOptions; o->name; ++o) {
        // A long option with a short one returns its letter; the long-only
        // ones return values from 256 on.
        entries.push_back({o->name, o->has_arg, o->val < optHelp ? char(o->val) : '\0'});
    }
    return entries;
}

// Works in two stages. The loop takes the options one by one and returns at the first bad value,
// or at --help or --version. The checks on combinations come after it, so that they hold whatever
// order the options were typed in. Of a repeated option the last one counts, except --jury, which
// collects. getopt keeps its place in globals, so a second call in the same process must first set
// optind to 0.
CommandLine parseCommandLine(int argc, char *argv[])
{
    CommandLine line;
    // As typed, before getopt moves the options ahead of the logs.
    for (int i = 0; i < argc; ++i)
        line.options.arguments << QByteArray(argv[i]);
    // With this and the leading ':' in shortOptions, getopt prints nothing; the message comes from
    // optionError() and is returned in line.error.
    opterr = 0;
    // Any of the signature's options counts the raises.
    bool signature = false;
    for (;;) {
        // Inside a cluster such as -xs, getopt leaves optind on the cluster
        // until its last letter; only then does it move past it. 0 asks
        // getopt to start afresh, at 1.
        const int at = optind == 0 ? 1 : optind;
        const int c = getopt_long(argc, argv, shortOptions, longOptions, nullptr);
        // No option is left, or "--" was met. optind now stands at the first LOG, as getopt has
        // moved the options in front of them.
        if (c == -1)
            break;
        switch (c) {
        case 'f':
            // The results page is a fly-off's alone: its rows are read as
            // text's, and written once all are.
            line.options.html = std::strcmp(optarg, "html") == 0;
            // Each -f sets both html and format anew, so "-f html -f csv" ends as plain csv. html
            // is not looked up by findFormat(), which is why the message below has to add it to
            // the names by hand.
            line.options.format = line.options.html ? &textFormat : findFormat(optarg);
            if (!line.options.format) {
                line.action = CommandLine::Action::Error;
                line.error = std::string("unknown format '") + optarg + "' (" + formatNames() + "; html with --rank)";
                return line;
            }
            break;
        case 's':
            line.options.summary = true;
            break;
        case 'F':
            line.options.flights = true;
            break;
        case 'H':
            line.options.withLog = true;
            break;
        case optAbove:
        case optSpike:
            // Both options share one parser; the value of c picks the field that it fills.
            if (!parseHeight(optarg,
                    c == optAbove ? line.options.flightRules.aboveTenths : line.options.flightRules.spikeTenths)) {
                line.action = CommandLine::Action::Error;
                line.error = std::string("invalid height '") + optarg + "'";
                return line;
            }
            break;
        case optMax:
            if (!parseRoundMax(optarg, line.options.flightRules.roundMaxSeconds)) {
                line.action = CommandLine::Action::Error;
                line.error = std::string("invalid maximum '") + optarg + "'";
                return line;
            }
            break;
        case optLaunch:
            if (!parseSeconds(optarg, minLaunchSeconds, maxLaunchSeconds, line.options.flightRules.launchSeconds)) {
                line.action = CommandLine::Action::Error;
                line.error = std::string("invalid launch window '") + optarg + "'";
                return line;
            }
            break;
        case optRaise: {
            int tenths = 0;
            // A raise has a narrower range than other heights, so it is parsed into a local first
            // and reaches the rules only when both checks pass: "1.5" gives 15, while "5.0" is a
            // valid height but too high for a raise. The range in the message is typed by hand.
            if (!parseHeight(optarg, tenths) || tenths < minRaiseTenths || tenths > maxRaiseTenths) {
                line.action = CommandLine::Action::Error;
                line.error = std::string("invalid raise '") + optarg + "' (0.5 to 4.9)";
                return line;
            }
            line.options.flightRules.raiseTenths = tenths;
            // Remembers that the signature was asked for at all; its window's default and the
            // check against --above can only be settled once every option has been read.
            signature = true;
            break;
        }
        case optSignatureWindow:
            if (!parseSeconds(
                    optarg, minSignatureSeconds, maxSignatureSeconds, line.options.flightRules.signatureSeconds)) {
                line.action = CommandLine::Action::Error;
                line.error = std::string("invalid signature window '") + optarg + "' (10 to 3600 seconds)";
                return line;
            }
            signature = true;
            break;
        case optSignature:
            // A count of raises, not a time, but it needs the same digits-only parsing and range
            // check.
            if (!parseSeconds(optarg, 1, maxSignatureWanted, line.options.flightRules.signatureWanted)) {
                line.action = CommandLine::Action::Error;
                line.error = std::string("invalid signature '") + optarg + "' (1 to 99 raises)";
                return line;
            }
            signature = true;
            break;
        case optPhases:
            // optarg is null for a bare --phases, so it has to be tested before strcmp reads it.
            if (optarg && std::strcmp(optarg, "table") != 0) {
                line.action = CommandLine::Action::Error;
                line.error = std::string("invalid phases '") + optarg + "' (table, or nothing)";
                return line;
            }
            line.options.flightRules.phases = true;
            // Set each time, so a later bare --phases takes back an earlier --phases=table.
            line.options.phasesTable = optarg != nullptr;
            line.options.flights = true;
            break;
        case optRank:
            line.options.rank = true;
            // A ranking is made of flights, so this acts as if -F had been given, and the clash of
            // --summary with --flights below covers --summary with --rank too.
            line.options.flights = true;
            break;
        case optFrom:
        case optTo: {
            std::uint32_t seconds = 0;
            // Each end is checked on its own. A --to earlier than --from is not refused, as it
            // stands for a span over midnight.
            if (!parseClockTime(optarg, seconds)) {
                line.action = CommandLine::Action::Error;
                line.error = std::string("invalid time '") + optarg + "' for " + (c == optFrom ? "--from" : "--to")
                    + " (H:MM:SS, hours 0 to 255)";
                return line;
            }
            (c == optFrom ? line.options.window.from : line.options.window.to) = seconds;
            break;
        }
        case optRoster:
            line.options.roster = optarg;
            break;
        case optNotes:
            line.options.notes = true;
            break;
        case optOnlyJuniors:
            line.options.onlyJuniors = true;
            break;
        case optSha256:
            line.options.sha256 = true;
            break;
        case optContest:
            // The heading texts are decoded from the locale's encoding. An empty one, as in
            // --contest=, counts as not given in the check on headings below.
            line.options.round.contest = QString::fromLocal8Bit(optarg);
            break;
        case optClass:
            line.options.round.contestClass = QString::fromLocal8Bit(optarg);
            break;
        case optRound:
            line.options.round.round = QString::fromLocal8Bit(optarg);
            break;
        case optDate:
            line.options.round.date = QString::fromLocal8Bit(optarg);
            break;
        case optJury:
            // Appended rather than replaced, so that several judges can be named, in the order
            // typed.
            line.options.round.jury << QString::fromLocal8Bit(optarg);
            break;
        case 'b': {
            BaudRate baud {};
            if (!parseBaudRate(optarg, baud)) {
                line.action = CommandLine::Action::Error;
                line.error = std::string("unsupported speed '") + optarg + "'";
                return line;
            }
            line.options.baud = baud;
            break;
        }
        case optHelp:
            // Returns before the checks on combinations, so "--rank --help" shows the help
            // although --max is missing. An error in an earlier option has already returned by
            // then.
            line.action = CommandLine::Action::Help;
            return line;
        case optVersion:
            line.action = CommandLine::Action::Version;
            return line;
        default:
            line.action = CommandLine::Action::Error;
            // Finds the element that getopt stopped at. After a long option optind has moved past
            // it: in "altlog --foo a.log" at is 1, optind is 2, and argv[1] is "--foo". Within a
            // cluster such as -xs optind is still equal to at, and one less would name the element
            // before it.
            line.error = optionError(c, argv[optind == at ? at : optind - 1]);
            return line;
        }
    }
    if (signature) {
        FlightRules &rules = line.options.flightRules;
        // 0 stands for "no window given", so a --signature-window typed before or after
        // --signature is kept.
        if (rules.signatureSeconds == 0)
            rules.signatureSeconds = defaultSignatureSeconds;
        // A raise as high as a flight's start would start a flight instead.
        if (rules.raiseTenths >= rules.aboveTenths) {
            line.action = CommandLine::Action::Error;
            line.error = "--raise must be below --above: a raise that high starts a flight";
            return line;
        }
    }
    // 0 means that no --max was seen, as parseRoundMax() does not let a 0 through.
    if (line.options.rank && line.options.flightRules.roundMaxSeconds == 0) {
        line.action = CommandLine::Action::Error;
        line.error = "--rank needs --max: a fly-off ranks by the height at the round's maximum";
        return line;
    }
    const RoundHeader &round = line.options.round;
    const bool headed = !round.contest.isEmpty() || !round.contestClass.isEmpty() || !round.round.isEmpty()
        || !round.date.isEmpty() || !round.jury.isEmpty();
    // Only the first refusal that applies is reported, so the order of the tests matters.
    // --only-juniors need only ask for --roster, because a roster without --rank has been refused
    // above it; in the same way headings need only ask for html.
    const char *refusal = nullptr;
    if (line.options.phasesTable && line.options.rank)
        refusal = "--phases=table lists phases, not a ranking: give --phases with --rank";
    else if (line.options.html && !line.options.rank)
        refusal = "-f html writes a fly-off's results page: it needs --rank";
    else if (line.options.roster && !line.options.rank)
        refusal = "--roster names a fly-off's competitors: it needs --rank";
    else if (line.options.notes && !line.options.rank)
        refusal = "--notes writes a ranking's notes for the jury: it needs --rank";
    else if (line.options.sha256 && !line.options.rank)
        refusal = "--sha256 ties a ranking to its logs: it needs --rank";
    else if (line.options.onlyJuniors && !line.options.roster)
        refusal = "--only-juniors ranks the roster's juniors: it needs --rank and --roster";
    else if (headed && !line.options.html)
        refusal = "--contest, --class, --round, --date and --jury head the results page: they need -f html";
    if (refusal) {
        line.action = CommandLine::Action::Error;
        line.error = refusal;
        return line;
    }
    // flights is also set by --rank and --phases, so "--summary --phases" ends here as well.
    if (line.options.summary && line.options.flights) {
        line.action = CommandLine::Action::Error;
        line.error = "--summary and --flights cannot be combined";
        return line;
    }
    // What is left from optind on are the LOGs, in the order typed. The list may be empty, and
    // that is not turned into an error here.
    line.options.logs.assign(argv + optind, argv + argc);
    return line;
}
