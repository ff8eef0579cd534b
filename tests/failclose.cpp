// SPDX-License-Identifier: GPL-3.0-or-later

// Preloaded into altlog by the tests: close(2) on standard output really
// closes it, then fails with the errno in ALTLOG_TEST_CLOSE_ERRNO, as a file
// system that reports a deferred write error (NFS, quotas) only at close.

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

extern "C" int close(int fd)
{
    using Close = int (*)(int);
    static const auto realClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    const int result = realClose(fd);
    const char *fail = std::getenv("ALTLOG_TEST_CLOSE_ERRNO");
    if (fd != STDOUT_FILENO || result != 0 || !fail)
        return result;
    errno = std::atoi(fail);
    return -1;
}
