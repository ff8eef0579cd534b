// SPDX-License-Identifier: GPL-3.0-or-later

// Preloaded into altlog by the tests: a log whose read fails after it gave
// bytes, as a disk or a network file system may. The first read of the file
// named by ALTLOG_TEST_FAILREAD works; every later one fails with EIO.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    using Read = ssize_t (*)(int, void *, size_t);
    static const auto realRead = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    static int reads = 0;
    const char *failing = std::getenv("ALTLOG_TEST_FAILREAD");
    if (failing) {
        char link[64];
        char target[PATH_MAX];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t size = readlink(link, target, sizeof target - 1);
        if (size > 0) {
            target[size] = '\0';
            if (std::strcmp(target, failing) == 0 && reads++ > 0) {
                errno = EIO;
                return -1;
            }
        }
    }
    return realRead(fd, buffer, count);
}
