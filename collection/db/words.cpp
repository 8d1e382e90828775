/*
 * Splits UTF-8 text into words by classing each code point: ASCII letters and digits, Latin-1
 * letters, and beyond Latin-1 by Qt's Unicode category, with broken bytes ending a word.
 * `DB_next_word` skips separators, reads one word, and builds its stem with ASCII and Latin-1
 * capitals folded to lower case. It then skips plain ASCII stop words and trims plural endings.
 * `DB_has_words` and `DB_has_word_marks` reuse the same classing, so indexing and searching agree
 * on where words begin and end.
 */
#include "collection/db/words.h"

#include <QChar>

#include <array>
#include <cstring>
#include <string_view>

#include "collection/db/utf8_text.h"

namespace {

// The order matters: `DB_next_word` tests `cls >= kDigit` to find characters other than ASCII
// letters, so separators, small and capital letters must stay below kDigit.
enum CharClass {
    kSeparator = 0,
    kSmall = 1,
    kCapital = 2,
    kDigit = 3,
    kAccentCapital = 4,
    kAccentSmall = 5,
    kOtherLetter = 6
};

CharClass ClassOf(char32_t cp, bool valid) {
    if (!valid) {
        return kSeparator; // a broken byte is no text
    }
    if (cp >= '0' && cp <= '9') {
        return kDigit;
    }
    if (cp >= 'A' && cp <= 'Z') {
        return kCapital;
    }
    if (cp >= 'a' && cp <= 'z') {
        return kSmall;
    }
    if (cp < 0xC0) {
        // The rest of ASCII and of Latin-1's upper half: marks, signs, the no-break space.
        return kSeparator;
    }
    // In Latin-1, 0xD7 (×) and 0xF7 (÷) are signs. The letters 0xC0–0xDE are capitals and
    // 0xDF–0xFF small ones, each capital being its small form minus 0x20.
    if (cp <= 0xFF) {
        if (cp == 0xD7 || cp == 0xF7) {
            return kSeparator;
        }
        return cp <= 0xDE ? kAccentCapital : kAccentSmall;
    }
    // Beyond Latin-1 the character's Unicode category decides: quotes, dashes, symbols and
    // spaces end a word as their Latin-1 kin do; letters, digits and combining marks of every
    // script belong to it.
    switch (QChar::category(cp)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return kSeparator;
    default:
        return kOtherLetter;
    }
}

// No entry is longer than five bytes ("which"), which is why `IsStopWord` rejects longer words
// before scanning.
constexpr std::array<std::string_view, 27> kStopWords = {
    "a",   "an",   "and", "are",  "as", "at",  "be",   "but",   "by",
    "for", "from", "in",  "is",   "it", "not", "of",   "on",    "or",
    "s",   "that", "the", "this", "to", "was", "were", "which", "with"};

bool IsStopWord(std::string_view word) {
    if (word.size() > 5) {
        return false;
    }
    for (std::string_view stop : kStopWords) {
        if (stop == word) {
            return true;
        }
    }
    return false;
}

bool EndsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Plural endings; `characters` is the length in characters, the endings are all ASCII.
void Stem(std::string& word, int characters) {
    // Words of fewer than four characters are kept as they are, for example "bus". Examples:
    // "cities" becomes "city", "matches" becomes "match", "classes" becomes "class", "boxes"
    // becomes "box", "dogs" becomes "dog", while "glass" and "virus" are kept.
    if (characters < 4 || word.back() != 's') {
        return;
    }
    if (characters >= 5) {
        if (EndsWith(word, "ies")) {
            word.resize(word.size() - 3);
            word.push_back('y');
            return;
        }
        if (EndsWith(word, "hes") || EndsWith(word, "sses") || EndsWith(word, "xes")) {
            word.resize(word.size() - 2);
            return;
        }
    }
    char before = word[word.size() - 2];
    if (before != 's' && before != 'u') {
        word.pop_back();
    }
}

} // namespace

// With `wordStart` null nothing is written; with any other pointer null, or `start` out of range,
// only `*wordStart = -1` is set.
void DB_next_word(const char* text, int start, int* wordStart, int* wordEnd, std::string* stem) {
    if (wordStart == nullptr) {
        return;
    }
    *wordStart = -1;
    if (text == nullptr || start < 0 || wordEnd == nullptr || stem == nullptr) {
        return;
    }
    std::string_view s(text);
    if (static_cast<size_t>(start) > s.size()) {
        return;
    }
    size_t pos = static_cast<size_t>(start);
    while (pos < s.size()) {
        size_t length;
        bool valid;
        char32_t cp = DecodeUtf8(s, pos, &length, &valid);
        if (ClassOf(cp, valid) == kSeparator) {
            pos += length;
            continue;
        }
        // A word: read it to the next separator.
        size_t begin = pos;
        stem->clear();
        int characters = 0;
        bool onlyAsciiLetters = true;
        size_t end = pos;
        while (pos < s.size()) {
            cp = DecodeUtf8(s, pos, &length, &valid);
            CharClass cls = ClassOf(cp, valid);
            if (cls == kSeparator) {
                break;
            }
            if (cls >= kDigit) {
                onlyAsciiLetters = false;
            }
            // Characters past DB_STEM_MAX are still counted, so the word's end is found, but they
            // are left out of the stem.
            if (characters < DB_STEM_MAX) {
                if (cls == kCapital) {
                    stem->push_back(static_cast<char>(cp + 32));
                } else if (cls == kAccentCapital) {
                    // Latin-1 capitals are lowered by adding 0x20 and re-encoded as two-byte
                    // UTF-8; for example 0xC9 (É) becomes 0xE9, written as bytes 0xC3 0xA9.
                    char32_t lower = cp + 32;
                    stem->push_back(static_cast<char>(0xC0 | (lower >> 6)));
                    stem->push_back(static_cast<char>(0x80 | (lower & 0x3F)));
                } else {
                    // Small letters, digits and other letters keep their original bytes.
                    stem->append(s.substr(pos, length));
                }
            }
            ++characters;
            // `end` is the last byte of the last character, inclusive, so the caller resumes at
            // `end + 1`.
            end = pos + length - 1;
            pos += length;
        }
        bool cut = characters > DB_STEM_MAX;
        // Only words of plain ASCII letters can be stop words, and a cut word is neither checked
        // nor stemmed; it is returned as its first 25 characters.
        if (!cut && onlyAsciiLetters && IsStopWord(*stem)) {
            continue;
        }
        if (!cut) {
            Stem(*stem, characters);
        }
        *wordStart = static_cast<int>(begin);
        *wordEnd = static_cast<int>(end);
        return;
    }
    // Reached when no word remains after `start`, including `start` equal to the text's length;
    // the stem is left empty.
    stem->clear();
}

bool DB_has_word_marks(const char* text) {
    if (text == nullptr) {
        return false;
    }
    const std::string_view s(text);
    for (size_t pos = 0; pos < s.size();) {
        size_t length;
        bool valid;
        const char32_t cp = DecodeUtf8(s, pos, &length, &valid);
        // Counts only valid characters beyond ASCII that separate words; ASCII punctuation and
        // broken bytes do not count.
        if (valid && cp >= 0x80 && ClassOf(cp, valid) == kSeparator) {
            return true;
        }
        pos += length;
    }
    return false;
}

// Stop words are skipped, so a text made only of words like "the of" gives false.
bool DB_has_words(const char* text) {
    int wordStart;
    int wordEnd;
    std::string stem;
    DB_next_word(text, 0, &wordStart, &wordEnd, &stem);
    return wordStart >= 0;
}
