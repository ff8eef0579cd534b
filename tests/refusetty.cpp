// SPDX-License-Identifier: GPL-3.0-or-later

// Preloaded into altlog by the tests: a device that does not take every
// setting. tcsetattr succeeds, as it does when any one change took, but
// leaves the speed (ALTLOG_TEST_REFUSE=speed) or canonical mode
// (ALTLOG_TEST_REFUSE=raw) as the device had it, or keeps hardware flow
// control on (ALTLOG_TEST_REFUSE=crtscts).

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <termios.h>

extern "C" int tcsetattr(int fd, int action, const termios *wanted)
{
    using SetAttr = int (*)(int, int, const termios *);
    static const auto realSetAttr = reinterpret_cast<SetAttr>(dlsym(RTLD_NEXT, "tcsetattr"));
    const char *refuse = std::getenv("ALTLOG_TEST_REFUSE");
    termios now;
    if (!refuse || tcgetattr(fd, &now) != 0)
        return realSetAttr(fd, action, wanted);
    termios taken = *wanted;
    if (std::strcmp(refuse, "speed") == 0) {
        cfsetispeed(&taken, cfgetispeed(&now));
        cfsetospeed(&taken, cfgetospeed(&now));
    } else if (std::strcmp(refuse, "raw") == 0) {
        taken.c_lflag |= now.c_lflag & ICANON;
    } else if (std::strcmp(refuse, "crtscts") == 0 && !(wanted->c_lflag & ICANON)) {
        // The raw settings only: the restore of the cooked ones goes through.
        taken.c_cflag |= CRTSCTS;
    }
    return realSetAttr(fd, action, &taken);
}
