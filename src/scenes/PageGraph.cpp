/*
 * Works out which pages a reader can reach in each reading mode, and in what order, from the scene
 * files' JSON alone. Read fetches the scenes in the background; its callback has LinksOf turn each
 * document into bare Page records, then runs Walk over them once for each mode. Story gives an
 * empty list until that is done. TheBook must exist when the files arrive, or the graph does not
 * become ready.
 */
#include "scenes/PageGraph.h"
#include "platform/core/SceneFiles.h"
#include "scenes/PageList.h"
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace pb {
namespace {

using json = nlohmann::json;
using PID = TheBook::PAGE_ID;

// A missing field, or one that is not a string, leaves `out` at its default.
void ReadPage(const json& fields, const char* name, PID& out) {
    const auto it = fields.find(name);
    if (it != fields.end() && it->is_string()) out = PageList::Find(it->get<std::string>());
}
// Each slot is read on its own: a short array or an entry that is not a string leaves that slot at
// its default, and entries past the second are ignored.
void ReadPages(const json& fields, const char* name, std::array<PID, 2>& out) {
    const auto it = fields.find(name);
    if (it == fields.end() || !it->is_array()) return;
    for (size_t i = 0; i < out.size() && i < it->size(); ++i)
        if ((*it)[i].is_string()) out[i] = PageList::Find((*it)[i].get<std::string>());
}
void ReadFlag(const json& fields, const char* name, bool& out) {
    const auto it = fields.find(name);
    if (it != fields.end() && it->is_boolean()) out = it->get<bool>();
}

// The fields of every Page component of a scene's objects, children included.
void PageFields(const json& objects, std::vector<const json*>& out) {
    // Stands in for a Page component without fields, which still counts as a page with all
    // defaults. Static because `out` keeps its address; the other pointers lead into the document,
    // which must outlive them.
    static const json none = json::object();
    if (!objects.is_array()) return;
    for (const json& o : objects) {
        if (!o.is_object()) continue;
        if (const auto cs = o.find("components"); cs != o.end() && cs->is_array())
            for (const json& c : *cs)
                if (c.is_object() && c.value("type", "") == "Page") {
                    const auto f = c.find("fields");
                    out.push_back(f != c.end() && f->is_object() ? &*f : &none);
                }
        if (const auto ch = o.find("children"); ch != o.end()) PageFields(*ch, out);
    }
}

// Packs the visited places into one number for the set in Walk: {true, false, true} gives 1 + 4 =
// 5.
int Mask(const std::array<bool, 3>& v) { return (v[0] ? 1 : 0) | (v[1] ? 2 : 0) | (v[2] ? 4 : 0); }

} // namespace

std::vector<std::unique_ptr<Page>> PageGraph::LinksOf(const json& scene) {
    std::vector<const json*> found;
    // On a const json, operator[] requires the key to exist, hence the test first.
    if (scene.is_object() && scene.contains("objects")) PageFields(scene["objects"], found);
    std::vector<std::unique_ptr<Page>> pages;
    for (const json* f : found) {
        auto page = std::make_unique<Page>();
        ReadPage(*f, "m_ThisPageID", page->m_ThisPageID);
        ReadPage(*f, "m_NextPage", page->m_NextPage);
        ReadPage(*f, "m_PrevPage", page->m_PrevPage);
        ReadFlag(*f, "m_bBehaviourChangesAccordingToMode", page->m_bBehaviourChangesAccordingToMode);
        ReadPages(*f, "m_aNextPages", page->m_aNextPages);
        ReadPages(*f, "m_aPrevPages", page->m_aPrevPages);
        ReadFlag(*f, "m_bResetVisited", page->m_bResetVisited);
        ReadFlag(*f, "m_bHaveVisitedFarm", page->m_bHaveVisitedFarm);
        ReadFlag(*f, "m_bHaveVisitedFlorist", page->m_bHaveVisitedFlorist);
        ReadFlag(*f, "m_bHaveVisitedShop", page->m_bHaveVisitedShop);
        pages.push_back(std::move(page));
    }
    return pages;
}

std::vector<PID> PageGraph::Walk(const std::map<PID, const Page*>& pages, const TheBook& roles, BOOK_MODE eMode) {
    std::vector<PID> story;
    std::set<PID> met;
    std::set<std::pair<PID, int>> seen; // a page with the places visited on arriving there
    // Depth first, next page before the map's places: a page is met in the
    // order a reader taking the first choice everywhere comes to it.
    std::function<void(PID, std::array<bool, 3>)> arrive = [&](PID id, std::array<bool, 3> visited) {
        const auto it = pages.find(id);
        // An unread page or the title ends only this branch; the walk goes on from the earlier
        // pages.
        if (it == pages.end() || id == PID::TITLE) return;
        const Page& page = *it->second;
        TheBook::TOBBIN_LOCATION_ON_MAP where = TheBook::TOBBIN_LOCATION_ON_MAP::HOME;
        // Applied before the state is recorded, so the mask includes this page's own effect.
        // `visited` is a copy, so sibling branches do not see each other's visits; `where` is not
        // used afterwards.
        TheBook::ApplyVisits(page, visited, where);
        // The same page is walked again when the visits differ, because its next page may differ
        // too: a map reached with mask 0 and later with mask 1 is followed twice but listed once.
        // With eight masks at most for a page, loops in the book come to an end.
        if (!seen.insert({id, Mask(visited)}).second) return;
        if (met.insert(id).second) story.push_back(id);
        const PID next = page.NextPageIDFor(eMode, roles.MapOrFrustratedPageIDFor(visited));
        if (next != PID::_PAGE_COUNT_) arrive(next, visited);
        // Each place starts from the visits as they stood on this arrival at the map, not from
        // those its neighbours added.
        if (id == roles.m_MapPage && eMode == BOOK_MODE::READ_AND_PLAY)
            for (PID place : roles.m_aMapLocationPages)
                if (place != PID::_PAGE_COUNT_) arrive(place, visited);
    };
    arrive(roles.m_FirstPage, {false, false, false});
    return story;
}

void PageGraph::Read(Behaviour* owner) {
    std::vector<std::string> scenes;
    std::set<std::string> asked;
    for (int i = 1; i < PageList::Count(); ++i) {
        const std::string& scene = PageList::Pages()[static_cast<size_t>(i)].scene;
        // Pages may share a scene; each file is read once, in page order.
        if (asked.insert(scene).second) scenes.push_back(scene);
    }
    // The callback uses `this` and is tied only to the owner's life, so the graph must live at
    // least as long as the owner.
    SceneFiles::ReadAsync(std::move(scenes), owner, [this](std::vector<SceneFiles::File> files) {
        for (const SceneFiles::File& f : files) {
            if (!f.IsOk()) continue;
            for (std::unique_ptr<Page>& page : LinksOf(f.doc))
                if (PageList::IsPage(page->m_ThisPageID)) m_Pages[page->m_ThisPageID] = std::move(page);
        }
        const TheBook* book = TheBook::g_Inst.Get();
        if (!book) return;
        // Walk only borrows the records; m_Pages goes on owning them.
        std::map<PID, const Page*> pages;
        for (const auto& [id, page] : m_Pages) pages[id] = page.get();
        for (BOOK_MODE mode : {BOOK_MODE::READ_AND_PLAY, BOOK_MODE::READ_ONLY})
            m_Stories[static_cast<size_t>(mode)] = Walk(pages, *book, mode);
        // Set last, so Story cannot show one mode finished and the other still empty.
        m_bReady = true;
    });
}

const std::vector<PID>& PageGraph::Story(BOOK_MODE eMode) const {
    static const std::vector<PID> none;
    // The mode's value is the index, here and in Read, so the two modes must be numbered 0 and 1.
    const size_t i = static_cast<size_t>(eMode);
    return m_bReady && i < m_Stories.size() ? m_Stories[i] : none;
}

} // namespace pb
