#pragma once

#include <string>

// A typed number field: the run of digits, points and minus signs that starts the text (blanks
// around the text ignored), and what follows it, without blanks (a unit). False when the text
// starts with anything else, or when what follows holds a digit: "1,5", "1,000", "1 000" and
// "1e5" are numbers the run would cut short, never a number and a unit.
struct NumberRun {
    std::string number;
    std::string rest;
};
bool SplitNumberRun(const std::string& text, NumberRun& out);
