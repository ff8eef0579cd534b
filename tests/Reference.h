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
inline std::vector<ReferenceRecord> referenceRecords(const std::uint8_t *data, std::size_t size)
{
    std::vector<ReferenceRecord> records;
    std::size_t offset = 0;
    while (offset < size) {
        std::uint8_t sync = data[offset++];
        while (sync != 0xFF) {
            if (offset >= size)
                return records;
            sync = data[offset++];
        }
        std::size_t position = offset;
        while (sync == 0xFF) {
            position = offset;
            if (offset >= size)
                return records;
            sync = data[offset++];
        }
        offset = position;
        if (size - offset < 9)
            return records;
        ReferenceRecord record;
        std::memcpy(record.bytes, data + offset, 9);
        records.push_back(record);
        offset += 9;
    }
    return records;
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
