// SPDX-License-Identifier: GPL-3.0-or-later

#include "DeviceOpen.h"

#include <fcntl.h>

// Sets its flags in the open itself, with no fcntl afterwards.
int openWithoutWaiting(const char *path)
{
    return ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
