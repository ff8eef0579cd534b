// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target: the command line parser on arbitrary argument vectors,
// the input's NUL bytes parting the arguments. Nothing may crash, an error
// always carries its message, and a run always has a format.

#include "CommandLine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> args {"altlog"};
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += char(data[i]);
        }
    }
    args.push_back(arg);
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    optind = 0; // getopt starts afresh, as for a new process
    const CommandLine line = parseCommandLine(int(args.size()), argv.data());
    if (line.action == CommandLine::Action::Error && line.error.empty()) {
        std::fprintf(stderr, "an error without a message\n");
        std::abort();
    }
    if (line.action == CommandLine::Action::Run && !line.options.format) {
        std::fprintf(stderr, "a run without a format\n");
        std::abort();
    }
    return 0;
}
