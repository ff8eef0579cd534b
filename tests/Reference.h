#ifndef REFERENCE_H
#define REFERENCE_H

// The report line as the plain definition gives it: the double formulas,
// formatted by the C++ streams in the classic locale. The tool's own
// formatter must match it byte for byte.

#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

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

#endif
