// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef REFERENCE_H
#define REFERENCE_H

// The report as the plain definition gives it, written apart from the tool's
// sources: the double formulas formatted by the C++ streams in the classic
// locale, and a byte-at-a-time walk over the log. The tool must match both
// byte for byte.

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

class ReferenceFormatter
{
public:
    ReferenceFormatter()
    {
        m_stream.imbue(std::locale::classic());
        m_stream << std::fixed;
    }

    const std::string &line(int hour, int min, int sec, int alt1, int alt2)
    {
        const double hours = hour + min / 60.0 + sec / 3600.0;
        const double altitude = (alt1 * 64 + alt2 - 8192) / 10.0;
        m_stream.str(std::string());
        m_stream << std::setprecision(8) << std::setw(11) << hours << std::setprecision(3) << std::setw(8) << altitude
                 << '\n';
        m_line = m_stream.str();
        return m_line;
    }

    // The two values unpadded, as csv and json write them.
    std::string hours(int hour, int min, int sec)
    {
        m_stream.str(std::string());
        m_stream << std::setprecision(8) << hour + min / 60.0 + sec / 3600.0;
        return m_stream.str();
    }

    std::string altitude(int alt1, int alt2)
    {
        m_stream.str(std::string());
        m_stream << std::setprecision(3) << (alt1 * 64 + alt2 - 8192) / 10.0;
        return m_stream.str();
    }

private:
    std::ostringstream m_stream;
    std::string m_line;
};

inline bool referenceValid(int alt1, int alt2)
{
    return alt1 <= 190 && alt2 <= 62;
}

// The nine bytes of one record, as the walk below finds them.
struct ReferenceRecord
{
    std::uint8_t bytes[9];

    [[nodiscard]] bool valid() const { return referenceValid(bytes[0], bytes[1]); }
    [[nodiscard]] long seconds() const { return bytes[4] * 3600L + bytes[5] * 60L + bytes[6]; }
    [[nodiscard]] int tenths() const { return bytes[0] * 64 + bytes[1] - 8192; }
};

// The format as a byte-at-a-time walk with a step back onto each record's
// first byte, the way a stream reader over a seekable file would do it. A
// record cut short by the end of the data is dropped.
struct ReferenceWalk
{
    std::vector<ReferenceRecord> records; // valid or not
    std::uint64_t skipped = 0;            // bytes passed over looking for a sync byte
    bool cut = false;                     // the data ends inside a record
};

inline ReferenceWalk referenceWalk(const std::uint8_t *data, std::size_t size)
{
    ReferenceWalk walk;
    std::size_t offset = 0;
    while (offset < size) {
        std::uint8_t sync = data[offset++];
        while (sync != 0xFF) {
            ++walk.skipped;
            if (offset >= size)
                return walk;
            sync = data[offset++];
        }
        std::size_t position = offset;
        while (sync == 0xFF) {
            position = offset;
            if (offset >= size)
                return walk;
            sync = data[offset++];
        }
        offset = position;
        if (size - offset < 9) {
            walk.cut = true;
            return walk;
        }
        ReferenceRecord record;
        std::memcpy(record.bytes, data + offset, 9);
        walk.records.push_back(record);
        offset += 9;
    }
    return walk;
}

inline std::vector<ReferenceRecord> referenceRecords(const std::uint8_t *data, std::size_t size)
{
    return referenceWalk(data, size).records;
}

// One line per valid record in csv (unpadded, comma) or json.
inline std::string referenceLines(const std::uint8_t *data, std::size_t size, bool json)
{
    ReferenceFormatter reference;
    std::string lines;
    for (const ReferenceRecord &record : referenceRecords(data, size)) {
        const std::uint8_t *r = record.bytes;
        if (!record.valid())
            continue;
        const std::string hours = reference.hours(r[4], r[5], r[6]);
        const std::string altitude = reference.altitude(r[0], r[1]);
        lines += json ? "{\"hours\":" + hours + ",\"altitude\":" + altitude + "}\n" : hours + ',' + altitude + '\n';
    }
    return lines;
}

// The csv summary row of a log named log, field by field from the walk.
inline std::string referenceSummaryRow(const std::string &log, const std::uint8_t *data, std::size_t size)
{
    ReferenceFormatter reference;
    const ReferenceWalk walk = referenceWalk(data, size);
    std::uint64_t valid = 0, dropped = 0, stepsBack = 0;
    const ReferenceRecord *first = nullptr, *last = nullptr, *lowest = nullptr, *highest = nullptr;
    for (const ReferenceRecord &record : walk.records) {
        if (!record.valid()) {
            ++dropped;
            continue;
        }
        ++valid;
        if (last && record.seconds() < last->seconds())
            ++stepsBack;
        if (!first)
            first = &record;
        last = &record;
        if (!lowest || record.tenths() < lowest->tenths())
            lowest = &record;
        if (!highest || record.tenths() > highest->tenths())
            highest = &record;
    }
    const auto hoursOf = [&](const ReferenceRecord *r) {
        return r ? reference.hours(r->bytes[4], r->bytes[5], r->bytes[6]) : std::string();
    };
    const auto altitudeOf
        = [&](const ReferenceRecord *r) { return r ? reference.altitude(r->bytes[0], r->bytes[1]) : std::string(); };
    return log + ',' + std::to_string(valid) + ',' + std::to_string(dropped) + ',' + (walk.cut ? "1" : "0") + ','
        + std::to_string(walk.skipped) + ',' + hoursOf(first) + ',' + hoursOf(last) + ',' + std::to_string(stepsBack)
        + ',' + altitudeOf(first) + ',' + altitudeOf(lowest) + ',' + hoursOf(lowest) + ',' + altitudeOf(highest) + ','
        + hoursOf(highest) + '\n';
}

inline std::string referenceReport(const std::uint8_t *data, std::size_t size)
{
    ReferenceFormatter reference;
    std::string report;
    for (const ReferenceRecord &record : referenceRecords(data, size)) {
        const std::uint8_t *r = record.bytes;
        if (record.valid())
            report += reference.line(r[4], r[5], r[6], r[0], r[1]);
    }
    return report;
}

inline std::string referenceReport(const std::string &log)
{
    return referenceReport(reinterpret_cast<const std::uint8_t *>(log.data()), log.size());
}

#endif
