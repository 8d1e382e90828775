/*
 * Keeps one process-wide hook in a function-local static: setting swaps it out, and asking
 * consults it only when it is set.
 */
#include "collection/db/fault_seam.h"

#include <utility>

namespace {

DB_fault_hook& Hook() {
    static DB_fault_hook hook;
    return hook;
}

} // namespace

DB_fault_hook DB_set_fault_hook(DB_fault_hook hook) {
    return std::exchange(Hook(), std::move(hook));
}

DB_error DB_fault(const char* call) {
    const DB_fault_hook& hook = Hook();
    if (!hook) {
        return std::nullopt;
    }
    return hook(call);
}
