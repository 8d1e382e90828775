#pragma once

// The answer of a catalog look-up. `Unknown` means the catalog could not be asked (its error
// has been shown): it says nothing about the file, and must never be taken for "not in
// MyTambrel" nor for a count of 0.
enum class CatalogLookup { Found, NotFound, Unknown };
