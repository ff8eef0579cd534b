// SPDX-License-Identifier: GPL-3.0-or-later

#include "LiveSource.h"

#include "SerialSource.h"

// The source keeps its own copy of the settings, unchanged afterwards.
LiveSource::LiveSource(LinkSettings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{}

std::unique_ptr<LiveSource> makeLiveSource(const LinkSettings &settings)
{
    // No parent yet: the unique_ptr alone owns it until LiveLink adopts it.
    return std::make_unique<SerialSource>(settings);
}
