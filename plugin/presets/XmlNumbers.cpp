#include "XmlNumbers.h"

#include <limits>

double readXmlNumber (const juce::String& text)
{
    // The framework's reader gathers the exponent's digits in an int. Past six significant
    // digits any exponent already over- or underflows a double, so the text is handed on
    // with the exponent cut to 999999, which reads the same without the overflow.
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    while (p.isDigit() || *p == '.')
        ++p;

    if (*p != 'e' && *p != 'E')
        return text.getDoubleValue();

    ++p;

    if (*p == '-' || *p == '+')
        ++p;

    while (*p == '0')
        ++p;

    const auto digitsStart = p;
    int digits = 0;

    while (p.isDigit())
    {
        ++p;
        ++digits;
    }

    if (digits <= 6)
        return text.getDoubleValue();

    const auto start = text.getCharPointer();
    return (juce::String (start, digitsStart) + "999999" + juce::String (p)).getDoubleValue();
}

int readXmlInteger (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (limit, value * 10 + (*p - '0'));

    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(),
                               negative ? -value : value);
}
