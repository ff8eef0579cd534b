// SPDX-License-Identifier: GPL-3.0-or-later

#include "GroundWindow.h"

// Leaves point as the only live entry; older ones stay in the ring, unread.
void GroundWindow::restart(const RulePoint &point)
{
    m_front = 0;
    m_end = 1;
    m_window[0] = point;
    m_ground = point.tenths;
}
