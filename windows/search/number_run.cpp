/*
 * Splits a typed field into its leading run of number characters and the unit after it, trimming
 * blanks at both ends and refusing text whose tail still holds a digit.
 */
#include "windows/search/number_run.h"

#include <cctype>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Points and minus signs count anywhere in the run, so "1.2.3" or "1-2" come back whole as the
// number.
bool InNumber(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

} // namespace

bool SplitNumberRun(const std::string& text, NumberRun& out) {
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    std::size_t n = b;
    while (n < e && InNumber(text[n]))
        ++n;
    if (n == b)
        return false;
    std::size_t r = n;
    while (r < e && IsBlank(text[r]))
        ++r;
    // For example, "1,5" gives number "1" and rest ",5"; the 5 makes this false.
    for (std::size_t i = r; i < e; ++i)
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    out.number = text.substr(b, n - b);
    out.rest = text.substr(r, e - r);
    return true;
}
