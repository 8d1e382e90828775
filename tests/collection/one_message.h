#pragma once
// The boxes a catalog failure showed: exactly one, and it begins with the text expected.

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline ::testing::AssertionResult OneMessageBeginningWith(const std::vector<std::string>& shown,
                                                          const std::string& start) {
    if (shown.size() != 1)
        return ::testing::AssertionFailure() << shown.size() << " messages shown, not one";
    if (shown[0].rfind(start, 0) != 0)
        return ::testing::AssertionFailure() << "the message reads: " << shown[0];
    return ::testing::AssertionSuccess();
}
