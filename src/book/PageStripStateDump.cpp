// The page strip's part of the state dump: whether it is up, the story it
// offers in the book's mode and what it says of each page.
#include "book/Page.h"
#include "book/PageStrip.h"
#include "platform/app/StateDump.h"
#include "scenes/PageList.h"
#include <nlohmann/json.hpp>

namespace pb {
namespace {

using json = nlohmann::json;

void Dump(json& root) {
    const PageStrip* strip = PageStrip::g_Inst.Get();
    const TheBook* book = TheBook::g_Inst.Get();
    if (!strip || !book) return;
    const Page* current = book->GetCurrPage();
    json pages = json::array(), read = json::array(), choosable = json::array();
    for (TheBook::PAGE_ID p : strip->Story()) {
        const std::string name = PageList::Name(p);
        pages.push_back(name);
        if (strip->IsRead(p) && !(current && current->m_ThisPageID == p)) read.push_back(name);
        if (strip->CanChoose(p)) choosable.push_back(name);
    }
    root["pageStrip"] = {{"ready", strip->Graph().IsReady()},
                         {"shown", strip->IsShown()},
                         {"pages", std::move(pages)},
                         {"read", std::move(read)},
                         {"choosable", std::move(choosable)}};
}

const bool registered = (StateDump::AddProvider("pageStrip", Dump), true);

} // namespace
} // namespace pb
