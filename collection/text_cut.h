#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The most a catalog text keeps of what a record holds: its column's 250 less the terminator.
// Every box in which a user types such a text takes no more, so that what is shown is stored.
inline constexpr std::size_t kCatalogTextBytes = 249;

// The longest prefix of a UTF-8 text that fits in maxBytes without splitting a character.
// Catalog columns and fixed record fields hold a number of bytes, never half a character.
std::string CutText(std::string_view text, std::size_t maxBytes);
