// SPDX-License-Identifier: GPL-3.0-or-later

#ifndef LOGSCANNER_H
#define LOGSCANNER_H

#include "Alt.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Finds the records of an altitude log in data handed over block by block,
// however the blocks cut it: a run of sync bytes or a record may straddle any
// number of blocks and is found the same as anywhere else. A record that the
// end of the data cuts short is simply never completed, so never reported.
//
// A record is the nine bytes behind the last 0xFF of a run; the search for
// the next run starts right after those nine bytes, so a 0xFF inside a record
// is data, not a sync byte.
class LogScanner
{
public:
    static constexpr unsigned char syncByte = 0xFF;

    // Calls onRecord(const AltData &) for each record completed by data.
    template <typename OnRecord>
    void feed(const unsigned char *data, std::size_t size, OnRecord &&onRecord);

    // Bytes passed over while looking for a sync byte: neither sync bytes
    // nor part of a record.
    [[nodiscard]] std::uint64_t skippedBytes() const { return m_skipped; }
    // True when the data so far ends inside a record, after its sync bytes.
    [[nodiscard]] bool insideRecord() const { return m_state == State::Record; }
    // The bytes at the end of the data so far that a record may yet take:
    // a run of sync bytes and what follows it of a record not completed.
    [[nodiscard]] std::uint64_t pendingBytes() const { return m_state == State::Search ? 0 : m_fed - m_runFrom; }

private:
    enum class State { Search, Run, Record };

    State m_state = State::Search;
    AltData m_record;
    // The first bytes of a record that straddles blocks.
    unsigned char m_partial[altRecordSize] = {};
    std::size_t m_partialSize = 0;
    std::uint64_t m_skipped = 0;
    std::uint64_t m_fed = 0;     // bytes fed in all
    std::uint64_t m_runFrom = 0; // where the last run of sync bytes began
};

template <typename OnRecord>
void LogScanner::feed(const unsigned char *data, std::size_t size, OnRecord &&onRecord)
{
    const unsigned char *p = data;
    const unsigned char *const end = data + size;
    const std::uint64_t base = m_fed;
    m_fed += size;
    while (p != end) {
        switch (m_state) {
        case State::Search: {
            // Records mostly follow each other directly: spare memchr's call.
            if (*p == syncByte) {
                m_runFrom = base + std::uint64_t(p - data);
                ++p;
                m_state = State::Run;
                break;
            }
            const auto *sync = static_cast<const unsigned char *>(std::memchr(p, syncByte, std::size_t(end - p)));
            if (!sync) {
                m_skipped += std::uint64_t(end - p);
                return;
            }
            m_skipped += std::uint64_t(sync - p);
            m_runFrom = base + std::uint64_t(sync - data);
            p = sync + 1;
            m_state = State::Run;
            break;
        }
        case State::Run:
            while (*p == syncByte) {
                if (++p == end)
                    return;
            }
            m_state = State::Record;
            m_partialSize = 0;
            break;
        case State::Record:
            // One bounds check for the whole record when it lies in this block.
            if (m_partialSize == 0 && std::size_t(end - p) >= altRecordSize) {
                decodeAltData(p, m_record);
                p += altRecordSize;
            } else {
                std::size_t take = altRecordSize - m_partialSize;
                if (take > std::size_t(end - p))
                    take = std::size_t(end - p);
                std::memcpy(m_partial + m_partialSize, p, take);
                m_partialSize += take;
                p += take;
                if (m_partialSize < altRecordSize)
                    return;
                decodeAltData(m_partial, m_record);
            }
            m_state = State::Search;
            onRecord(static_cast<const AltData &>(m_record));
            break;
        }
    }
}

#endif
