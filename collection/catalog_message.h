#pragma once

#include <string>
#include <vector>

// Where the catalog shows its message boxes (OK button, no caption of its own). The default
// writes the text to standard error; the application installs one that shows a message box,
// and a test installs one that records the text.
using CatalogMessageHook = void (*)(const char* text);

// Installs hook (null restores the default) and returns the previous one.
CatalogMessageHook SetCatalogMessageHook(CatalogMessageHook hook);

void ShowCatalogMessage(const char* text);

// What a change says of files the catalog no longer holds.
std::string NoLongerInCatalogText(const std::vector<std::string>& paths);

// What a user does (a click, a key) is one action however many catalog calls it makes: a
// lost connection is told once per action, and only a new action tries to connect again.
// The application marks where each action begins; where nothing does (tools, tests without
// windows), every catalog call counts as an action of its own.
void BeginCatalogUserAction();
// The serial of the action under way.
unsigned long CurrentCatalogUserAction();

// Where the catalog says that a change of it is under way and may have to wait (for another
// program's lock, at most a few seconds): the application shows the busy cursor meanwhile.
// The default does nothing.
using CatalogBusyHook = void (*)(bool busy);
CatalogBusyHook SetCatalogBusyHook(CatalogBusyHook hook);

// Busy for the life of the object.
class CatalogBusy {
public:
    CatalogBusy();
    ~CatalogBusy();
    CatalogBusy(const CatalogBusy&) = delete;
    CatalogBusy& operator=(const CatalogBusy&) = delete;
};
