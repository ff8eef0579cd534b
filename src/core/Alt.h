// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef ALT_H
#define ALT_H

#include <QtGlobal>
#include <cstddef>

class QDataStream;

// One record of the altitude log: the nine bytes behind a run of 0xFF sync
// bytes, one field a byte, in the order of altFieldOrder below.
struct AltData
{
    // Empty on purpose: a record's fields take meaning only once it is read.
    // cppcheck-suppress uninitMemberVar
    AltData() {}  // NOLINT(modernize-use-equals-default)
    ~AltData() {} // NOLINT(modernize-use-equals-default)

    quint8 Alt1;   // altitude, the part of weight 64
    quint8 Alt2;   // altitude, the part of weight 1
    quint8 Count1; // carried, not interpreted
    quint8 Count2; // carried, not interpreted
    quint8 Hour;
    quint8 Min;
    quint8 Sec;
    quint8 Flag; // carried, not interpreted
    quint8 CRC;  // carried, never verified
};

// The one place that spells out where each field sits in a record: the
// stream operator and the block decoder both walk this table, so they cannot
// drift apart.
inline constexpr quint8 AltData::*altFieldOrder[] = {
    &AltData::Alt1,
    &AltData::Alt2,
    &AltData::Count1,
    &AltData::Count2,
    &AltData::Hour,
    &AltData::Min,
    &AltData::Sec,
    &AltData::Flag,
    &AltData::CRC,
};

inline constexpr std::size_t altRecordSize = sizeof altFieldOrder / sizeof altFieldOrder[0];

// Fills a record from altRecordSize bytes in memory; the caller has checked
// that they are there.
inline void decodeAltData(const unsigned char *bytes, AltData &altData)
{
    for (std::size_t i = 0; i < altRecordSize; ++i)
        altData.*altFieldOrder[i] = bytes[i];
}

// Reads one record from wherever the stream stands. It checks nothing: the
// caller places the stream on a record's first byte.
QDataStream &operator>>(QDataStream &in, AltData &altData);

#endif
