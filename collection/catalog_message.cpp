/*
 * Routes the catalog's message text and busy notices through replaceable function-pointer hooks
 * that fall back to a default when given null, builds the "no longer in MyTambrel" text, and
 * numbers user actions; the serial changes at each marked action or, before any mark, at every
 * query.
 */
#include "collection/catalog_message.h"

#include <cstdio>

namespace {

void WriteToStandardError(const char* text) {
    std::fprintf(stderr, "%s\n", text);
}

CatalogMessageHook currentHook = WriteToStandardError;

} // namespace

CatalogMessageHook SetCatalogMessageHook(CatalogMessageHook hook) {
    CatalogMessageHook previous = currentHook;
    // Null falls back to the default, so the hook is never null and callers invoke it unchecked.
    currentHook = hook ? hook : WriteToStandardError;
    return previous;
}

void ShowCatalogMessage(const char* text) {
    currentHook(text ? text : "");
}

std::string NoLongerInCatalogText(const std::vector<std::string>& paths) {
    if (paths.size() == 1)
        return paths[0] + "\n\nis no longer in MyTambrel.";
    // A long list is cut: the box must fit on the screen.
    constexpr std::size_t kShown = 10;
    std::string text = "These files are no longer in MyTambrel:\n";
    // With 13 paths, the first 10 are listed, then "... and 3 more".
    for (std::size_t i = 0; i < paths.size() && i < kShown; ++i)
        text += "\n" + paths[i];
    if (paths.size() > kShown)
        text += "\n... and " + std::to_string(paths.size() - kShown) + " more";
    return text;
}

namespace {

bool actionsMarked = false;
unsigned long actionSerial = 0;

} // namespace

void BeginCatalogUserAction() {
    actionsMarked = true;
    ++actionSerial;
}

unsigned long CurrentCatalogUserAction() {
    // Until BeginCatalogUserAction is first called, each query bumps the serial, so every catalog
    // call is its own action.
    return actionsMarked ? actionSerial : ++actionSerial;
}

namespace {

void NotBusy(bool) {}

CatalogBusyHook busyHook = NotBusy;

} // namespace

CatalogBusyHook SetCatalogBusyHook(CatalogBusyHook hook) {
    CatalogBusyHook previous = busyHook;
    busyHook = hook ? hook : NotBusy;
    return previous;
}

// Each object sends exactly one true, then one false when it is destroyed.
CatalogBusy::CatalogBusy() {
    busyHook(true);
}

CatalogBusy::~CatalogBusy() {
    busyHook(false);
}
