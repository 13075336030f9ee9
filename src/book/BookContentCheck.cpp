// The content checker's book checks: the page list and the scenes agree,
// every narration's word times fit its text, every sound hotspot lies inside
// its picture, every page with words has a place for them, and the page graph
// reads through: every page is reached in some mode, each mode's story comes
// to a last page, and no page offers a next-page button where it has no next
// page. Conclusions a fault already reported would change (the graph past a
// page whose links could not be read) are left unsaid.
#include "book/Page.h"
#include "book/PageSoundEffect.h"
#include "book/TheBook.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/app/ContentCheck.h"
#include "platform/core/Scene.h"
#include "platform/core/detail/World.h"
#include "platform/data/NearestName.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/FieldTraits.h"
#include "platform/data/detail/SceneLoader.h"
#include "scenes/PageList.h"
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pb {
namespace {

using PID = TheBook::PAGE_ID;
using Mode = TheBook::BOOK_MODE;

std::string PageName(PID p) {
    const std::string n = PageList::Name(p);
    return n.empty() ? "?" : n;
}

std::string PathOf(const GameObject& go) {
    std::string n = go.Name();
    for (const Transform* t = go.GetTransform().Parent(); t; t = t->Parent()) n = t->GetGameObject()->Name() + "/" + n;
    return n;
}

int WordCount(const std::string& text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), ' ')); }

// Fields whose value decides where the story goes from a page.
bool IsGraphField(const std::string& pointer) {
    for (const char* f : {"/m_ThisPageID", "/m_NextPage", "/m_PrevPage", "/m_aNextPages", "/m_aPrevPages",
                          "/m_bBehaviourChangesAccordingToMode", "/m_bResetVisited", "/m_bHaveVisited",
                          "/m_FirstPage", "/m_MapPage", "/m_FrustrationPage", "/m_aMapLocationPages"})
        if (pointer.find(std::string("/fields") + f) != std::string::npos) return true;
    return false;
}

struct Loaded {
    std::string file;
    Scene* scene;
    bool graphUncertain; // a page-graph field of it could not be read
    bool brokenComponent; // a component of it has an unknown type (the page's, perhaps)
};

struct FoundPage {
    Page* page;
    std::string file;
    bool uncertain;
};

void CheckElement(const NarrationElement& e, const std::string& file, ContentErrors& out) {
    // Times, once given (the narration tool writes them into the built
    // book), are one per space-separated word and never go back.
    const auto& t = e.m_WordStartTimes;
    if (!t.empty() && static_cast<int>(t.size()) != WordCount(e.m_TheText))
        out.Add(file, PathOf(*e.GetGameObject()),
                std::to_string(t.size()) + " word start times for a text of " + std::to_string(WordCount(e.m_TheText)) +
                    " words");
    for (size_t i = 1; i < t.size(); ++i)
        if (t[i] < t[i - 1]) {
            out.Add(file, PathOf(*e.GetGameObject()), "word start times go back at word " + std::to_string(i));
            break;
        }
}

void CheckHotspot(const PageSoundEffect& s, const std::string& file, ContentErrors& out) {
    const Vec2 tl = s.m_TopLeftTextureCoords, br = s.m_BottomRightTextureCoords, size = s.m_TextureSize;
    if (tl.x < 0 || tl.y < 0 || br.x > size.x || br.y > size.y || tl.x > br.x || tl.y > br.y)
        out.Add(file, PathOf(*s.GetGameObject()), "hotspot (" + std::to_string(tl.x) + ", " + std::to_string(tl.y) +
                                                   ") - (" + std::to_string(br.x) + ", " + std::to_string(br.y) +
                                                   ") is not inside its picture of " + std::to_string(size.x) + " x " +
                                                   std::to_string(size.y));
}

// The story read in each mode from the book's first page: every page and
// the visited locations on arriving there.
void CheckGraph(const TheBook& mainBook, const std::map<PID, FoundPage>& pages, ContentErrors& out) {
    GameObject* host = GameObject::Create("(check) book");
    TheBook* book = host->AddComponent<TheBook>();
    // The roles the story's code reads (the map branch, its places, the first page).
    book->m_FirstPage = mainBook.m_FirstPage;
    book->m_MapPage = mainBook.m_MapPage;
    book->m_FrustrationPage = mainBook.m_FrustrationPage;
    book->m_aMapLocationPages = mainBook.m_aMapLocationPages;
    const Ref<TheBook> previous = TheBook::g_Inst;
    TheBook::g_Inst = book;
    std::set<PID> reachedAny{PID::TITLE};
    bool uncertain = false;
    // Pages offering a next-page button without a next page, and in which modes.
    std::map<PID, std::vector<std::string>> deadEnds;
    for (Mode mode : {Mode::READ_AND_PLAY, Mode::READ_ONLY}) {
        book->m_eMode = mode;
        const char* modeName = mode == Mode::READ_ONLY ? "READ_ONLY" : "READ_AND_PLAY";
        std::set<std::pair<PID, int>> seen;
        std::vector<std::pair<PID, int>> todo;
        std::set<PID> reported;
        bool ends = false;
        auto arrive = [&](PID to, int mask, const std::string& from) {
            auto it = pages.find(to);
            if (it == pages.end()) {
                // A page of the list whose scene is missing or unreadable has
                // been reported as such; a page that is no page is the fault.
                if (!PageList::IsPage(to) && reported.insert(to).second)
                    out.Add("scenes", "", std::string("the ") + modeName + " story turns to no page from " + from);
                uncertain = true;
                return;
            }
            book->m_abHaveVisited = {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
            book->RecordVisits(*it->second.page);
            const int after = (book->m_abHaveVisited[0] ? 1 : 0) | (book->m_abHaveVisited[1] ? 2 : 0) |
                              (book->m_abHaveVisited[2] ? 4 : 0);
            if (seen.insert({to, after}).second) todo.push_back({to, after});
        };
        arrive(book->m_FirstPage, 0, "the title page's start buttons (TheBook m_FirstPage)");
        while (!todo.empty()) {
            auto [id, mask] = todo.back();
            todo.pop_back();
            reachedAny.insert(id);
            const FoundPage& found = pages.at(id);
            if (found.uncertain) {
                uncertain = true;
                continue;
            }
            const Page* page = found.page;
            book->m_abHaveVisited = {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
            const PID next = page->GetNextPageID();
            if (next == PID::_PAGE_COUNT_) {
                ends = true;
                using N = Page::NEXT_PAGE_BUTTON;
                auto& modes = deadEnds[id];
                if ((page->m_NextPageButtonWithText != N::NONE || page->m_NextPageButtonNoText != N::NONE) &&
                    std::find(modes.begin(), modes.end(), modeName) == modes.end())
                    modes.push_back(modeName);
            } else {
                arrive(next, mask, PageName(id));
            }
            if (id == book->m_MapPage && mode == Mode::READ_AND_PLAY)
                for (PID t : book->m_aMapLocationPages)
                    if (t != PID::_PAGE_COUNT_) arrive(t, mask, PageName(id) + "'s places (TheBook m_aMapLocationPages)");
        }
        if (!ends && !uncertain)
            out.Add("scenes", "", std::string("the ") + modeName + " story never comes to a last page (one with no next page)");
    }
    for (auto& [id, modes] : deadEnds)
        if (!modes.empty())
            out.Add(pages.at(id).file, PathOf(*pages.at(id).page->GetGameObject()),
                    PageName(id) + " offers a next-page button but has no next page (" +
                        (modes.size() == 2 ? std::string("in both modes") : modes.front()) + ")");
    if (!uncertain)
        for (auto& [id, found] : pages)
            if (!reachedAny.count(id))
                out.Add(found.file, PathOf(*found.page->GetGameObject()), PageName(id) + " is reached in neither mode");
    TheBook::g_Inst = previous;
    World::Get().DestroyNow(host);
}

// The list's pages against the scenes: each page's scene exists and holds
// that page, and no scene holds a page the list gives to another scene.
void CheckPageScenes(const std::vector<std::string>& sceneNames, const std::vector<Loaded>& loaded,
                     const std::map<PID, FoundPage>& pages, ContentErrors& out) {
    for (size_t i = 0; i < PageList::Pages().size(); ++i) {
        const PageList::Entry& e = PageList::Pages()[i];
        const PID id = static_cast<PID>(i);
        if (e.scene.empty()) continue; // book.json's own check has said so
        if (std::find(sceneNames.begin(), sceneNames.end(), e.scene) == sceneNames.end()) {
            out.Add("book.json", e.place + "/scene",
                    "no scene \"" + e.scene + "\" in scenes/" + DidYouMean(NearestName(e.scene, sceneNames)));
            continue;
        }
        const std::string file = SceneLoader::ScenePath(e.scene);
        auto it = pages.find(id);
        if (it == pages.end()) {
            const bool readable = std::any_of(loaded.begin(), loaded.end(), [&](const Loaded& l) { return l.file == file; });
            const bool doubtful = std::any_of(loaded.begin(), loaded.end(), [&](const Loaded& l) {
                return l.file == file && (l.graphUncertain || l.brokenComponent);
            });
            if (readable && !doubtful)
                out.Add(file, "", "holds no page " + e.name + " (book.json " + e.place +
                                      " puts it here): its root object needs a Page with \"m_ThisPageID\": \"" + e.name + "\"");
        } else if (it->second.file != file) {
            out.Add(it->second.file, PathOf(*it->second.page->GetGameObject()),
                    "page " + e.name + " is here, but book.json " + e.place + " puts it in " + file);
        }
    }
}

void CheckTextSlots(const TheBook& book, const std::map<PID, FoundPage>& pages, ContentErrors& out) {
    for (auto& [id, found] : pages)
        if (found.page->m_NarrationContainer && !book.m_aPageTextBoxes.count(id))
            out.Add(found.file, PathOf(*found.page->GetGameObject()),
                    PageName(id) + " has words but no place to show them: TheBook's m_aPageTextBoxes has no \"" +
                        PageName(id) + "\"");
}

void CheckBook(ContentErrors& out) {
    if (PageList::Pages().empty()) return; // book.json has said why
    const std::vector<std::string> names = ContentCheck::SceneNames();
    World& w = World::Get();
    std::vector<Loaded> loaded;
    w.BeginInstantiate();
    for (auto& n : names) {
        ParsedScene parsed = SceneLoader::ParseFile(n);
        if (!parsed.IsOk()) continue;
        Scene* s = w.CreateScene("(check book) " + n);
        ContentErrors sceneErrors; // the scene checks have reported these already
        SceneLoader::Instantiate(parsed, *s, sceneErrors, /*checkOnly*/ true);
        bool graph = false, broken = false;
        for (auto& e : sceneErrors.List()) {
            graph = graph || IsGraphField(e.place);
            broken = broken || (e.place.size() >= 5 && e.place.compare(e.place.size() - 5, 5, "/type") == 0);
        }
        for (auto& e : sceneErrors.FollowOns()) graph = graph || IsGraphField(e.place);
        loaded.push_back({parsed.file, s, graph, broken});
    }
    std::map<PID, FoundPage> pages;
    const TheBook* mainBook = nullptr;
    for (auto& l : loaded) {
        for (int r = 0; r < l.scene->RootCount(); ++r) {
            GameObject* root = l.scene->GetRoot(r);
            std::vector<NarrationElement*> elements;
            root->GetComponentsInChildren(elements, true);
            for (auto* e : elements) CheckElement(*e, l.file, out);
            std::vector<PageSoundEffect*> spots;
            root->GetComponentsInChildren(spots, true);
            for (auto* s : spots) CheckHotspot(*s, l.file, out);
            std::vector<TheBook*> books;
            root->GetComponentsInChildren(books, true);
            if (!mainBook && !books.empty()) mainBook = books.front();
            std::vector<Page*> found;
            root->GetComponentsInChildren(found, true);
            for (Page* p : found) {
                if (!PageList::IsPage(p->m_ThisPageID)) continue; // reported by the loader
                auto it = pages.find(p->m_ThisPageID);
                if (it != pages.end())
                    out.Add(l.file, PathOf(*p->GetGameObject()),
                            "a second page " + PageName(p->m_ThisPageID) + " (the first is in " + it->second.file + ")");
                else
                    pages[p->m_ThisPageID] = {p, l.file, l.graphUncertain};
            }
        }
    }
    CheckPageScenes(names, loaded, pages, out);
    if (mainBook) {
        CheckTextSlots(*mainBook, pages, out);
        CheckGraph(*mainBook, pages, out);
    }
    for (auto& l : loaded) w.DestroySceneNow(l.scene);
    w.EndInstantiate();
}

// The narration tool makes every clip a narration element or a page's
// whole-page narration names, so a source folder's scenes stand for them.
void PlanNarration(std::set<std::string>& files) {
    for (const std::string& name : ContentCheck::SceneNames()) {
        std::vector<uint8_t> bytes;
        std::string err;
        if (!Assets::ReadFile(SceneLoader::ScenePath(name), bytes, err)) continue;
        json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
        std::vector<const json*> todo{&doc};
        while (!todo.empty()) {
            const json* j = todo.back();
            todo.pop_back();
            if (j->is_object() && j->contains("type") && j->contains("fields") && (*j)["fields"].is_object()) {
                const json& type = (*j)["type"];
                const char* clip = type == "NarrationElement" ? "m_TheSample" : type == "Page" ? "m_Narration" : nullptr;
                if (clip && (*j)["fields"].contains(clip) && (*j)["fields"][clip].is_string())
                    files.insert((*j)["fields"][clip].get<std::string>());
            }
            if (j->is_object() || j->is_array())
                for (auto& e : *j) todo.push_back(&e);
        }
    }
}

const bool registered = (ContentCheck::AddCheck("book", CheckBook), ContentCheck::AddPlanner("narration", PlanNarration), true);

} // namespace
} // namespace pb
