/*
 * Turns one text line of a metadata file into a field of a DB_metadata_rec. The line is cleaned
 * and split into keyword and value, and the keyword then picks the field. Text fields take the
 * value as it is, while class, key, tempo and loop take a number code. Keywords and values are
 * compared ignoring ASCII case only; other letters must match byte for byte.
 */
#include "collection/db/metadata_record.h"

#include <array>
#include <climits>

#include "collection/db/utf8_text.h"

namespace {

// Only a-z are folded, by subtracting 32, so any non-ASCII byte compares as it is.
bool EqualsNoCaseAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 32);
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 32);
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

constexpr std::array<std::string_view, 12> kKeyNames = {"A",  "A#", "B", "C",  "C#", "D",
                                                        "D#", "E",  "F", "F#", "G",  "G#"};

} // namespace

int32_t DB_metadata_tempo(std::string_view value) {
    if (value.empty()) {
        return -1;
    }
    long long number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            return -1;
        }
        number = number * 10 + (c - '0');
        // The check runs after each digit, so the long long never exceeds INT_MAX*10+9 and cannot
        // overflow on a long run of digits.
        if (number > INT_MAX) {
            return -1; // no tempo is that fast; the digits are no number we can hold
        }
    }
    // All zeros, as in "0" or "000", give 0 and so -1. Other leading zeros are accepted: "0120"
    // gives 120.
    return number > 0 ? static_cast<int32_t>(number) : -1;
}

bool DB_metadata_split_line(std::string_view line, std::string* keyword, std::string* value) {
    std::string clean;
    clean.reserve(line.size());
    for (size_t pos = 0; pos < line.size();) {
        size_t length;
        bool valid;
        char32_t cp = DecodeUtf8(line, pos, &length, &valid);
        // Each invalid sequence, control, DEL, C1 control or U+00A0 becomes exactly one blank;
        // DecodeUtf8's length says how many bytes it spans, so the loop always moves on.
        if (!valid || cp < 0x20 || (cp >= 0x7F && cp <= 0xA0)) {
            clean.push_back(' ');
        } else {
            clean.append(line.substr(pos, length));
        }
        pos += length;
    }
    size_t begin = clean.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return false;
    }
    size_t end = clean.find_last_not_of(' ') + 1;
    size_t keywordEnd = clean.find(' ', begin);
    // Example: "  KEY   C#  " gives keyword "KEY" and value "C#". A lone "KEY" runs the keyword to
    // `end` and gives an empty value.
    if (keywordEnd == std::string::npos || keywordEnd > end) {
        keywordEnd = end;
    }
    *keyword = clean.substr(begin, keywordEnd - begin);
    size_t valueBegin = clean.find_first_not_of(' ', keywordEnd);
    *value = valueBegin == std::string::npos || valueBegin >= end
                 ? std::string()
                 : clean.substr(valueBegin, end - valueBegin);
    return true;
}

void DB_metadata_set_field(DB_metadata_rec* rec, std::string_view keyword, std::string_view value) {
    if (rec == nullptr) {
        return;
    }
    struct TextField {
        std::string_view keyword;
        std::string DB_metadata_rec::*field;
    };
    // A text keyword replaces its field with the value unchanged, an empty value included, so a
    // later line with the same keyword wins.
    static const TextField kTextFields[] = {
        {"CATEGORY", &DB_metadata_rec::category},
        {"SUBCATEGORY", &DB_metadata_rec::subcategory},
        {"DESCRIPTION", &DB_metadata_rec::description},
        {"GENRE", &DB_metadata_rec::genre},
        {"SOURCE", &DB_metadata_rec::source},
        {"COPYRIGHT", &DB_metadata_rec::copyright},
        {"NOTES", &DB_metadata_rec::notes},
        {"LINK", &DB_metadata_rec::link},
    };
    for (const TextField& text : kTextFields) {
        if (EqualsNoCaseAscii(keyword, text.keyword)) {
            rec->*text.field = std::string(value);
            return;
        }
    }
    if (EqualsNoCaseAscii(keyword, "CLASS")) {
        if (EqualsNoCaseAscii(value, "EFFECT") || EqualsNoCaseAscii(value, "EFFECTS")) {
            rec->supercat = 1;
        } else if (EqualsNoCaseAscii(value, "INSTRUMENT") ||
                   EqualsNoCaseAscii(value, "INSTRUMENTS")) {
            rec->supercat = 2;
        } else {
            // Any other class word, including an empty one, gives 3 (Other).
            rec->supercat = 3;
        }
    } else if (EqualsNoCaseAscii(keyword, "KEY")) {
        // The field is reset first, so an unknown name leaves 13 rather than an earlier key. Names
        // must match whole: "c#" gives 5, "Db" gives 13.
        rec->key = 13;
        for (size_t i = 0; i < kKeyNames.size(); ++i) {
            if (EqualsNoCaseAscii(value, kKeyNames[i])) {
                rec->key = static_cast<int32_t>(i + 1);
            }
        }
    } else if (EqualsNoCaseAscii(keyword, "TEMPO")) {
        rec->tempo = DB_metadata_tempo(value);
    } else if (EqualsNoCaseAscii(keyword, "LOOP")) {
        // Only YES marks a loop; NO, an empty value or anything else gives 2.
        rec->loop = EqualsNoCaseAscii(value, "YES") ? 1 : 2;
    }
}
