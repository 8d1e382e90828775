#pragma once
// Makes chosen catalog calls fail while it lives, through the catalog's fault seam: the n-th
// call whose text contains a given piece (counted from 1 from the moment the rule is set),
// either once or, as a server that went away does, that call and every call after it.

#include <string>
#include <utility>
#include <vector>

#include "collection/db/fault_seam.h"

class FailingCalls {
public:
    // What a refusing driver says, and what a lost connection says (SQLSTATE class 08).
    static constexpr const char* kRefused = "[HY000][1]refused by the test";
    static constexpr const char* kLost = "[08S01][0]server closed the connection unexpectedly";

    FailingCalls() {
        previous_ = DB_set_fault_hook([this](const char* call) { return Answer(call); });
    }
    ~FailingCalls() { DB_set_fault_hook(std::move(previous_)); }
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;

    // The n-th call containing `piece` fails once with `error`; with `after`, counted from
    // the first call containing `after` on (a write's commit, not the reads' before it).
    void FailOnce(std::string piece, int nth = 1, std::string error = kRefused,
                  std::string after = {}) {
        rules_.push_back({std::move(piece), nth, std::move(error), false, 0, std::move(after)});
    }
    // From the n-th call containing `piece` on, every call fails with `error` until Clear.
    void FailFrom(std::string piece, int nth = 1, std::string error = kLost) {
        rules_.push_back({std::move(piece), nth, std::move(error), true, 0, {}});
    }
    // Every call containing `piece` fails with `error` until Clear; the others go through.
    void FailEach(std::string piece, std::string error = kRefused) {
        rules_.push_back({std::move(piece), 0, std::move(error), false, 0, {}});
    }
    // Lets every call through again; the calls seen are kept.
    void Clear() {
        rules_.clear();
        failing_.reset();
    }
    // Every call asked about, in order, failed ones included.
    const std::vector<std::string>& Calls() const { return calls_; }
    int Failed() const { return failed_; }

private:
    struct Rule {
        std::string piece;
        int nth;
        std::string error;
        bool sticky;
        int seen;
        std::string after; // emptied once such a call came
    };

    DB_error Answer(const char* call) {
        calls_.emplace_back(call);
        if (failing_) {
            ++failed_;
            return failing_;
        }
        for (Rule& rule : rules_) {
            if (!rule.after.empty() && calls_.back().find(rule.after) != std::string::npos)
                rule.after.clear();
            if (!rule.after.empty() || calls_.back().find(rule.piece) == std::string::npos)
                continue;
            if (rule.nth == 0) {
                ++failed_;
                return rule.error;
            }
            if (rule.seen >= rule.nth)
                continue;
            if (++rule.seen == rule.nth) {
                ++failed_;
                if (rule.sticky)
                    failing_ = rule.error;
                return rule.error;
            }
        }
        return std::nullopt;
    }

    DB_fault_hook previous_;
    std::vector<Rule> rules_;
    std::vector<std::string> calls_;
    DB_error failing_;
    int failed_ = 0;
};
