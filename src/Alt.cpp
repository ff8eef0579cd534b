/*
 * Reads a record from a stream byte by byte, in altFieldOrder's order.
 */
#include "Alt.h"

#include <QDataStream>

QDataStream &operator>>(QDataStream &in, AltData &altData)
{
    QDataStream *stream = &in;
    for (quint8 AltData::*field : altFieldOrder)
        stream = &(*stream >> altData.*field);
    return *stream;
}
