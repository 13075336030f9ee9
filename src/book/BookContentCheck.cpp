// The content checker's book checks: every narration's word times fit its
// text, every sound hotspot lies inside its picture, and the page graph reads
// through: every page is reached in some mode, each mode's story reaches the
// credits, and no page offers a next-page button where it has no next page.
#include "book/Page.h"
#include "book/PageSoundEffect.h"
#include "book/TheBook.h"
#include "narration/NarrationElement.h"
#include "platform/app/ContentCheck.h"
#include "platform/core/Scene.h"
#include "platform/core/detail/World.h"
#include "platform/data/detail/Assets.h"
#include "platform/data/detail/SceneLoader.h"
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pb {
namespace {

using PID = TheBook::PAGE_ID;
using Mode = TheBook::BOOK_MODE;

std::string PathOf(const GameObject& go) {
    std::string n = go.Name();
    for (const Transform* t = go.GetTransform().Parent(); t; t = t->Parent()) n = t->GetGameObject()->Name() + "/" + n;
    return n;
}

int WordCount(const std::string& text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), ' ')); }

struct Loaded {
    std::string file;
    Scene* scene;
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

void CheckGraph(const std::map<PID, std::pair<Page*, std::string>>& pages, ContentErrors& out) {
    if (!pages.count(PID::TITLE) || !pages.count(PID::BED)) return; // not a book with a story to read
    GameObject* host = GameObject::Create("(check) book");
    TheBook* book = host->AddComponent<TheBook>();
    const Ref<TheBook> previous = TheBook::g_Inst;
    TheBook::g_Inst = book;
    std::set<PID> reachedAny;
    reachedAny.insert(PID::TITLE);
    const PID mapTargets[] = {PID::FARMER_1, PID::FLORIST_1, PID::SHOP_ARRIVAL};
    for (Mode mode : {Mode::READ_AND_PLAY, Mode::READ_ONLY}) {
        book->m_eMode = mode;
        const char* modeName = mode == Mode::READ_ONLY ? "READ_ONLY" : "READ_AND_PLAY";
        // States: a page and the visited locations on arriving there.
        std::set<std::pair<PID, int>> seen;
        std::vector<std::pair<PID, int>> todo{{PID::BED, 0}};
        std::set<PID> reported;
        auto arrive = [&](PID to, int mask) {
            auto it = pages.find(to);
            if (it == pages.end()) {
                if (reported.insert(to).second)
                    out.Add("scenes", "", std::string("the ") + modeName + " story turns to " + TheBook::PageName(to) +
                                              ", which no scene holds");
                return;
            }
            book->m_abHaveVisited = {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
            book->RecordVisits(*it->second.first);
            const int after = (book->m_abHaveVisited[0] ? 1 : 0) | (book->m_abHaveVisited[1] ? 2 : 0) |
                              (book->m_abHaveVisited[2] ? 4 : 0);
            if (seen.insert({to, after}).second) todo.push_back({to, after});
        };
        seen.insert(todo.front());
        while (!todo.empty()) {
            auto [id, mask] = todo.back();
            todo.pop_back();
            reachedAny.insert(id);
            const auto& [page, file] = pages.at(id);
            book->m_abHaveVisited = {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
            const PID next = page->GetNextPageID();
            if (next == PID::_PAGE_COUNT_) {
                using N = Page::NEXT_PAGE_BUTTON;
                if ((page->m_NextPageButtonWithText != N::NONE || page->m_NextPageButtonNoText != N::NONE) &&
                    reported.insert(id).second)
                    out.Add(file, PathOf(*page->GetGameObject()),
                            std::string(TheBook::PageName(id)) + " offers a next-page button but has no next page (" +
                                modeName + ")");
            } else {
                arrive(next, mask);
            }
            if (id == PID::MAP && mode == Mode::READ_AND_PLAY)
                for (PID t : mapTargets) arrive(t, mask);
        }
        bool credits = false;
        for (auto& s : seen) credits = credits || s.first == PID::CREDITS;
        if (!credits) out.Add("scenes", "", std::string("the ") + modeName + " story never reaches CREDITS");
    }
    for (auto& [id, entry] : pages)
        if (!reachedAny.count(id))
            out.Add(entry.second, PathOf(*entry.first->GetGameObject()),
                    std::string(TheBook::PageName(id)) + " is reached in neither mode");
    TheBook::g_Inst = previous;
    World::Get().DestroyNow(host);
}

void CheckBook(ContentErrors& out) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(Assets::Root() / "scenes", ec))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    World& w = World::Get();
    std::vector<Loaded> loaded;
    ContentErrors ignored; // the scene checks have reported these already
    w.BeginInstantiate();
    for (auto& n : names) {
        ParsedScene parsed = SceneLoader::ParseFile(n);
        if (!parsed.IsOk()) continue;
        Scene* s = w.CreateScene("(check book) " + n);
        SceneLoader::Instantiate(parsed, *s, ignored, /*checkOnly*/ true);
        loaded.push_back({parsed.file, s});
    }
    std::map<PID, std::pair<Page*, std::string>> pages;
    for (auto& [file, scene] : loaded) {
        for (int r = 0; r < scene->RootCount(); ++r) {
            GameObject* root = scene->GetRoot(r);
            std::vector<NarrationElement*> elements;
            root->GetComponentsInChildren(elements, true);
            for (auto* e : elements) CheckElement(*e, file, out);
            std::vector<PageSoundEffect*> spots;
            root->GetComponentsInChildren(spots, true);
            for (auto* s : spots) CheckHotspot(*s, file, out);
            std::vector<Page*> found;
            root->GetComponentsInChildren(found, true);
            for (Page* p : found) {
                if (pages.count(p->m_ThisPageID))
                    out.Add(file, PathOf(*p->GetGameObject()),
                            std::string("a second page ") + TheBook::PageName(p->m_ThisPageID) + " (the first is in " +
                                pages[p->m_ThisPageID].second + ")");
                else
                    pages[p->m_ThisPageID] = {p, file};
            }
        }
    }
    CheckGraph(pages, out);
    for (auto& l : loaded) w.DestroySceneNow(l.scene);
    w.EndInstantiate();
}

const bool registered = (ContentCheck::AddCheck("book", CheckBook), true);

} // namespace
} // namespace pb
