#include "collection/held_catalog_messages.h"

#include <algorithm>
#include <vector>

#include "collection/catalog_message.h"

namespace {

std::vector<std::string>& Held() {
    static std::vector<std::string> texts;
    return texts;
}

void Hold(const char* text) {
    std::vector<std::string>& held = Held();
    // One action's repeated failure is one message.
    if (std::find(held.begin(), held.end(), text) == held.end())
        held.emplace_back(text);
}

} // namespace

HeldCatalogMessages::HeldCatalogMessages() {
    // A hold inside another tells its messages into the outer one when it ends.
    previous_ = SetCatalogMessageHook(&Hold);
    start_ = Held().size();
}

HeldCatalogMessages::~HeldCatalogMessages() {
    Release({});
}

void HeldCatalogMessages::Release(const std::string& note) {
    if (released_)
        return;
    released_ = true;
    SetCatalogMessageHook(previous_);
    std::vector<std::string> held;
    held.swap(Held());
    if (!held.empty())
        held.back() += note;
    for (const std::string& text : held)
        ShowCatalogMessage(text.c_str());
}

std::string HeldCatalogMessages::Discard() {
    std::string said;
    if (released_)
        return said;
    released_ = true;
    SetCatalogMessageHook(previous_);
    std::vector<std::string>& held = Held();
    for (std::size_t i = std::min(start_, held.size()); i < held.size(); ++i) {
        if (!said.empty())
            said += "; ";
        std::string line = held[i].substr(0, held[i].find('\n'));
        // A first line that introduces what follows it ends in a colon.
        if (!line.empty() && line.back() == ':')
            line.pop_back();
        said += line;
    }
    held.resize(std::min(start_, held.size()));
    return said;
}
