/*
 * Makes client text fit for one log line: LogSafeText walks the string, asking Utf8SequenceAt how
 * long a well-formed UTF-8 sequence starts at each position. Printable sequences are copied as
 * they stand and a backslash is doubled. Each byte of a control character or of an ill-formed
 * sequence becomes \xNN through AppendEscape.
 */
#include "tools/webtambrel_server/log_text.h"

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0; *codePoint receives its value.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t i, char32_t* codePoint) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    if (first < 0x80) {
        *codePoint = first;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    // Narrower second-byte ranges reject overlong forms (after E0 or F0), surrogates (after ED)
    // and values above U+10FFFF (after F4); E0 80 80, for instance, returns 0.
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        value = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        value = first & 0x0F;
        low = first == 0xE0 ? 0xA0 : 0x80;
        high = first == 0xED ? 0x9F : 0xBF;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        value = first & 0x07;
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as ill-formed.
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(i + k);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            return 0;
        value = (value << 6) | (c & 0x3F);
    }
    *codePoint = value;
    return length;
}

void AppendEscape(std::string* out, unsigned char c) {
    static const char kHex[] = "0123456789ABCDEF";
    *out += "\\x";
    *out += kHex[c >> 4];
    *out += kHex[c & 15];
}

} // namespace

std::string LogSafeText(const std::string& text) {
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = Utf8SequenceAt(text, i, &codePoint);
        // Only the bad byte is consumed, so a valid sequence right after it is still kept.
        if (length == 0) {
            AppendEscape(&safe, static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        // C1 controls take two bytes, C2 80 to C2 9F, and both are escaped: U+0085 becomes
        // \xC2\x85.
        const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
        if (control) {
            for (std::size_t k = 0; k < length; ++k)
                AppendEscape(&safe, static_cast<unsigned char>(text[i + k]));
        } else if (codePoint == '\\') {
            safe += "\\\\";
        } else {
            safe.append(text, i, length);
        }
        i += length;
    }
    return safe;
}
