// SPDX-License-Identifier: GPL-3.0-or-later

// The record of an altitude log and the stream operator that reads it.

#include "Alt.h"

#include <QDataStream>

// cppcheck-suppress constParameter ; written through the member pointers
QDataStream &operator>>(QDataStream &in, AltData &altData)
{
    // One chain of extractions: each read is made on the stream the
    // previous one returned.
    QDataStream *stream = &in;
    for (quint8 AltData::*field : altFieldOrder)
        stream = &(*stream >> altData.*field); // cppcheck-suppress useStlAlgorithm
    return *stream;
}
