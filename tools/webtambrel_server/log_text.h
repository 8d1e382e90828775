#pragma once

#include <string>

// A client's text as it may stand in the log: valid UTF-8 without a control character.
// Letters of any script stay; every byte of a control character (C0, DEL, C1) or of an
// invalid UTF-8 sequence becomes "\xNN", and a backslash becomes "\\", so that no escape can
// be told from a text that only looks like one.
std::string LogSafeText(const std::string& text);
