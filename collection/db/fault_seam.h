#pragma once
// A seam through which a test makes chosen catalog calls fail, as a refusing driver or a
// server that went away would, without the call reaching the database. The program never
// sets a hook.

#include <functional>

#include "collection/db/connection.h"

// Asked before each statement runs (with its SQL text), before each fetch ("FETCH") and
// before each commit ("COMMIT"). An error it returns is that call's result; the call itself
// is not made. A commit failed this way rolls the transaction back, as a failed commit
// leaves nothing behind.
using DB_fault_hook = std::function<DB_error(const char* call)>;

// Sets the hook (empty: none) and returns the one it replaces.
DB_fault_hook DB_set_fault_hook(DB_fault_hook hook);

// The hook's answer for a call; null when there is no hook or it lets the call through.
DB_error DB_fault(const char* call);
