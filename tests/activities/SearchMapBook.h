/*
 * Builds a complete book on disk, loads it, and lets tests turn its pages and observe the result.
 * SetUp writes clips, pictures, the page list and the scene files, whose JSON comes from the
 * string builders at the end of the class, then loads Main and keeps raw pointers to the two
 * controllers. A test sets the book's mode, calls TurnTo or StartOnSearch, and steps frames until
 * a waiting helper is satisfied. Meanwhile a Listener component records what is heard and shown
 * frame by frame, so a test can also examine moments it did not stop at.
 */
#pragma once
// A small book for the search and map tests, turned through its registry as
// the real one is: the book with its narration source, text box, next-text
// and next-page buttons; the search and map canvases with the two
// controllers in the main scene; and page scenes for the search, the map,
// the three places and the home page the map leads to once all are done. Clips are tones written as WAV files of known lengths, so
// a test knows how long each passage speaks.
#include "activities/Map.h"
#include "activities/MapPageFns.h"
#include "activities/SearchPage.h"
#include "activities/SearchPageFns.h"
#include "book/MyCanvas.h"
#include "book/NextPageButton.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "narration/NarrationContainer.h"
#include "narration/NarrationElement.h"
#include "platform/app/ScriptPlayer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/detail/WavWriter.h"
#include "platform/core/SceneManager.h"
#include "platform/render/Image.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "support/BookControllers.h"
#include "support/BookFixture.h"
#include "support/PageIds.h"
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace pb::test {

using PID = TheBook::PAGE_ID;

// What the book plays and shows at the end of one frame's updates.
struct Heard {
    std::string clip; // while the source plays
    std::string text;
    bool throb = false;
};

class SearchMapBook;

// Samples the fixture in LateUpdate, after the frame's Update calls, so a record holds the state
// the frame ended with rather than one halfway through.
class Listener : public Behaviour {
public:
    void LateUpdate() override;
    // Not owned. LateUpdate dereferences it without a check, so it must be set before the next
    // frame runs, as SetUp does straight after adding the component.
    SearchMapBook* book = nullptr;
    // Grows by one record per LateUpdate and is not cleared here; a test interested in one stretch
    // should note the size before it begins.
    std::vector<Heard> frames;
};

class SearchMapBook : public BookFixture {
    // Gives Listener the same access to protected members, inherited ones included, that the
    // fixture's own methods have.
    friend class Listener;

protected:
    // Seconds each clip speaks, by its name under narration/.
    const std::map<std::string, float> CLIPS = {
        {"opening_1", 0.4f}, {"opening_2", 0.3f}, {"normal_1", 0.3f}, {"normal_2", 0.3f},
        {"normal_3", 0.3f},  {"search_page", 0.6f}, {"candle", 0.5f}, {"potion", 0.5f},
        {"spell_book", 0.5f}, {"pants", 0.5f},    {"wand", 0.4f},     {"search_hint", 0.3f},
        {"map_1", 0.3f},     {"map_2", 0.3f},     {"map_3", 0.3f},    {"map_page", 0.3f},
        {"map_hint", 0.3f}};

    // The order matters: sounds, pictures and controllers are written before the scenes that name
    // them are loaded, and the page list before its ids are asked for. The ASSERT lines leave
    // SetUp at the first failure, so search, map and listener may still be null then.
    void SetUp() override {
        BookFixture::SetUp();
        for (auto& [name, seconds] : CLIPS) WriteTone("narration/" + name + ".wav", seconds);
        for (const char* pic : {"search", "map", "stall", "stall_grey", "shop", "shop_grey"}) WritePicture(pic);
        WriteFile("anim/Throb.json", STILL_THROB_CONTROLLER);
        // A turn takes a quarter of a second either way.
        WriteFile("anim/Book.json", QUARTER_SECOND_TURN_CONTROLLER);
        // A page's number is its place in the book's list, so a test should use the ids fetched
        // below rather than fixed numbers.
        WriteBook({"TITLE", "SEARCH", "MAP", "FARM", "FLORIST", "SHOP", "HOME"});
        SEARCH = PageId("SEARCH"), MAP = PageId("MAP"), FARM = PageId("FARM"), FLORIST = PageId("FLORIST");
        SHOP = PageId("SHOP"), HOME = PageId("HOME");
        WriteScene("Main", MainJson());
        WriteScene("P_SEARCH", SearchJson());
        WriteScene("P_MAP", MapJson());
        WriteScene("P_FARM", PlaceJson("FARM", "m_bHaveVisitedFarm"));
        WriteScene("P_FLORIST", PlaceJson("FLORIST", "m_bHaveVisitedFlorist"));
        WriteScene("P_SHOP", PlaceJson("SHOP", "m_bHaveVisitedShop"));
        // The home page gets no visit flag: arriving there must not count as one of the three
        // places.
        WriteScene("P_HOME", PlaceJson("HOME", ""));
        ASSERT_NE(SceneManager::LoadScene("Main", LoadSceneMode::Single), nullptr);
        // One frame runs before the book and the controllers are looked up, since the g_Inst
        // pointers below are read directly and must be filled by then.
        Frames(1);
        ASSERT_TRUE(FindBook());
        search = SearchPage::g_Inst.Get();
        map = Map::g_Inst.Get();
        ASSERT_TRUE(search && map);
        // Added after the first frame, so the records begin with the frame that follows SetUp.
        listener = GameObject::Create("Listener")->AddComponent<Listener>();
        listener->book = this;
    }

    // --- Turning -------------------------------------------------------------

    // Asks for the page and runs until the book rests on it.
    void TurnTo(PID id, bool bForwards = true) {
        book->RequestTurnToPage(id, bForwards);
        // Rest is tested before each frame, and the loop gives up after 200 frames so that a stuck
        // turn fails the test instead of hanging it.
        for (int i = 0; i < 200 && !AtRestOn(id); ++i) Frames(1);
        // A fatal assertion inside a helper returns from the helper alone; the calling test
        // carries on with the failure recorded.
        ASSERT_TRUE(AtRestOn(id)) << "did not come to rest on page " << PageName(id);
    }
    // The mode, words and voice are set before the turn is requested, so they are already in force
    // when the page's own functions run on arrival.
    void StartOnSearch(TheBook::BOOK_MODE mode, bool bWords = true, bool bVoice = true) {
        book->m_eMode = mode;
        book->m_bWantText = bWords;
        book->m_bWantVoice = bVoice;
        TurnTo(SEARCH);
    }
    // The page id by itself is not enough, because the book can name a current page while the turn
    // is still moving. The turning state and both direction flags must have settled too. With no
    // current page the answer is false.
    bool AtRestOn(PID id) const {
        const Page* p = book->GetCurrPage();
        return p && p->m_ThisPageID == id && !book->IsTurningPage() &&
               book->m_eTurningState == TheBook::TURNING_STATE::IDLE && !book->m_bTurningForward &&
               !book->m_bTurningBackward;
    }
    // Frames until the page's narration has ended and nothing waits to be
    // read, for three frames in a row (auto-continue steps on the second
    // silent frame); how many it took, -1 after max.
    int UntilQuiet(int max = 900) {
        // Counts consecutive quiet frames. If quiet begins at i = 10, still reaches 3 at i = 12
        // and 12 is returned; a book that is quiet from the start returns 2, not 0.
        int still = 0;
        for (int i = 0; i < max; ++i) {
            // Silence alone proves little, as the source is also silent between two passages. The
            // text must be finished and the queue, the queued element, the queued override and the
            // queued container all empty.
            const bool quiet = !Playing() && book->HaveFinishedNarrationTextOnThisPage() &&
                               book->m_NarrationQueue.empty() && !book->m_QueuedNarration &&
                               !book->m_QueuedOverrideNarration && !book->m_QueuedNarrationContainer;
            // One frame that is not quiet starts the count again from zero.
            still = quiet ? still + 1 : 0;
            if (still == 3) return i;
            Frames(1);
        }
        return -1;
    }
    // Runs until the given clip plays; false after max frames.
    bool UntilPlaying(const std::string& clip, int max = 300) {
        // The clip is checked before a frame is run, so one that is already playing costs no time.
        for (int i = 0; i < max; ++i) {
            if (PlayingClip() == clip) return true;
            Frames(1);
        }
        // The loop's last frame has not been checked yet. With max = 12 there are 12 frames and 13
        // checks.
        return PlayingClip() == clip;
    }

    // --- What is seen and heard ---------------------------------------------

    bool Shown(const char* name) {
        // Reads the object's own active flag and not its parents', so Farmer can count as shown
        // while the map canvas around it is hidden. An unknown name gives false and also records a
        // failure, so a misspelling cannot pass as a hidden object.
        GameObject* go = Object(name);
        return go && go->IsActiveSelf();
    }
    // Searches the loaded scenes in order, inactive objects included, and returns the first match.
    // Names can repeat: the search and map scenes both have an object called hint, and with both
    // loaded the earlier scene's is found.
    GameObject* Object(const std::string& name) {
        for (const auto& s : World::Get().Scenes())
            for (int r = 0; r < s->RootCount(); ++r)
                if (GameObject* go = Find(s->GetRoot(r), name)) return go;
        // The failure is not fatal, so a caller that uses the result directly must be sure of the
        // name.
        ADD_FAILURE() << "no object " << name;
        return nullptr;
    }
    // Depth first, with the object itself tested before its children; null when the branch has no
    // such name.
    static GameObject* Find(GameObject* go, const std::string& name) {
        if (go->Name() == name) return go;
        for (int i = 0; i < go->GetTransform().ChildCount(); ++i)
            if (GameObject* f = Find(go->GetTransform().GetChild(i)->GetGameObject(), name)) return f;
        return nullptr;
    }
    // The answer is "none" alike for a missing object, one without a UIImage and an image without
    // a sprite; of these, the missing object also records a failure.
    std::string SpriteOf(const char* name) {
        GameObject* go = Object(name);
        UIImage* img = go ? go->GetComponent<UIImage>() : nullptr;
        return img && img->GetSprite() ? img->GetSprite()->Name() : std::string("none");
    }
    // The page element's object name the book is reading, container entry or override.
    std::string Reading() const {
        // A current container takes precedence. If its index points at no element the result is
        // "(none)", and the override is not consulted.
        if (const NarrationContainer* c = book->m_CurrNarration.Get()) {
            const NarrationElement* e = c->At(book->m_iCurrNarrationIndex);
            return e ? e->GetGameObject()->Name() : std::string("(none)");
        }
        const NarrationElement* e = book->m_OverrideNarration.Get();
        return e ? e->GetGameObject()->Name() : std::string("(none)");
    }
    // Turns false once the scene has left the world, so a test can wait for an unload that takes
    // several frames.
    static bool SceneLoaded(const std::string& name) {
        for (const auto& s : World::Get().Scenes())
            if (s->Name() == name) return true;
        return false;
    }
    // Must spell the path as WriteTone and the scene JSON do, because clips are compared as text:
    // map_1 becomes narration/map_1.wav.
    static std::string Clip(const std::string& name) { return "narration/" + name + ".wav"; }

    // These three point at components owned by their game objects, and are null until SetUp has
    // found or made them.
    SearchPage* search = nullptr;
    Map* map = nullptr;
    Listener* listener = nullptr;

private:
    void WriteTone(const std::string& rel, float seconds) {
        std::filesystem::create_directories((m_Root / rel).parent_path());
        WavWriter w;
        std::string err;
        ASSERT_TRUE(w.Open((m_Root / rel).string(), 48000, 1, err)) << err;
        // Rounded because the float product can fall just below a whole number, and truncation
        // would then lose a sample. A clip of 0.3 seconds gets 14400 samples.
        const int n = static_cast<int>(std::lround(seconds * 48000.0f));
        std::vector<float> pcm(static_cast<size_t>(n));
        // A step of 0.0575 radians per sample at 48000 samples a second is a tone of about 439 Hz,
        // at half of full scale. The clips differ in name and length, not in pitch.
        for (int i = 0; i < n; ++i) pcm[static_cast<size_t>(i)] = 0.5f * std::sin(static_cast<float>(i) * 0.0575f);
        w.Write(pcm.data(), n);
        // The result of Close is checked as well, so a file that could not be completed stops here
        // and not later as a puzzling playback failure.
        ASSERT_TRUE(w.Close(err)) << err;
    }
    // The pictures are identical, 16 by 9 pixels of one opaque colour, so tests must tell them
    // apart by sprite name and not by their pixels.
    void WritePicture(const std::string& name) {
        std::filesystem::create_directories(m_Root / "art");
        Image img = Image::Create(16, 9);
        img.Fill({200, 180, 150, 255});
        std::string err;
        ASSERT_TRUE(img.SavePng((m_Root / "art" / (name + ".png")).string(), err)) << err;
    }

    // The id doubles as the name, so "#Farmer" in a scene and Object("Farmer") in a test mean the
    // same object. extra holds further JSON members without a leading comma, which is added here
    // when there are any. Nothing is escaped, so quotes or backslashes in an argument would break
    // the JSON.
    static std::string Obj(const std::string& id, const std::string& extra = "") {
        return R"({"id": ")" + id + R"(", "name": ")" + id + "\"" + (extra.empty() ? "" : ", " + extra) + "}";
    }
    // clip is the bare name: the folder and the .wav ending are added here, giving the same path
    // as Clip.
    static std::string Element(const std::string& id, const std::string& clip, const std::string& text) {
        return Obj(id, R"("components": [{"type": "NarrationElement", "fields": {"m_TheSample": "narration/)" + clip +
                           R"(.wav", "m_TheText": ")" + text + R"("}}])");
    }
    // refs is the inside of a JSON array, already quoted and separated by commas. Its order is the
    // order of the container's indices, which Reading uses to find the current element.
    static std::string Container(const std::string& id, const std::string& refs) {
        return Obj(id, R"("components": [{"type": "NarrationContainer", "fields": {"m_Elements": [)" + refs + "]}}]");
    }
    // Returns a whole JSON array with one call in it, to be placed directly after a field name.
    static std::string Hook(const std::string& target, const std::string& method) {
        return R"([{"target": ")" + target + R"(", "method": ")" + method + R"("}])";
    }
    // The image has alpha 0, so the button shows nothing of its own. The click target is fixed to
    // the search controller, which makes this builder unsuitable for the map's buttons.
    static std::string Target(const std::string& id, const std::string& handler) {
        return Obj(id, R"("rect": {}, "components": [{"type": "Image", "fields": {"m_Color": [1, 1, 1, 0]}},
                  {"type": "Button", "fields": {"m_OnClick": )" + Hook("#search-page", handler) + "}}]");
    }
    // to_string writes six decimals, so 1 becomes 1.000000. The four marks stand at different
    // points and Tobbin starts at (7, 7), away from them all, so a test that finds him on a mark
    // knows he was moved there.
    static std::string At(const std::string& id, float x, float y) {
        return Obj(id, R"("transform": {"position": [)" + std::to_string(x) + ", " + std::to_string(y) + ", 0]}");
    }

    std::string MainJson() const {
        std::string slots;
        // The six pages after the title share one text slot. The separator is left out before the
        // first pair, so the string can go straight between the braces of m_aPageTextBoxes.
        for (const char* page : {"SEARCH", "MAP", "FARM", "FLORIST", "SHOP", "HOME"})
            slots += std::string(slots.empty() ? "" : ", ") + "\"" + page + "\": \"#slot\"";
        // Several arrays here go by position. In m_aTheCanvases the search canvas has index 4 and
        // the map canvas 5, with null elsewhere. m_TobbinLocations starts with home, so its places
        // come one later than in m_aMapLocationPages: the farm is 1 there and 0 here. Both
        // controllers are roots of their own and not children of their canvases, which start
        // inactive, so they are active from the beginning.
        return R"({"objects": [
          {"id": "title", "name": "Title", "components": [{"type": "Page", "fields": {"m_ThisPageID": "TITLE", "m_NextPage": "SEARCH"}}]},
          {"id": "book", "name": "Book", "components": [
             {"type": "TheBook", "fields": {"m_TitlePage": "#title", "m_NarrationAudioSource": "#src",
               "m_TheTextBox": "#box", "m_TheTextBoxTextElement": "#box-text", "m_TheTextBoxButton": "#next-text",
               "m_NextPageButton": "#next-page", "m_aPageTextBoxes": {)" + slots + R"(},
               "m_MapPage": "MAP", "m_FrustrationPage": "HOME", "m_aMapLocationPages": ["FARM", "FLORIST", "SHOP"],
               "m_aTheCanvases": [null, null, null, null, "#canvas-search", "#canvas-map", null]}},
             {"type": "Animator", "fields": {"m_Controller": "anim/Book.json"}},
             {"type": "MySceneManager", "fields": {"m_TitleScreenPage": "#title"}},
             {"type": "MyCanvas", "fields": {"m_SearchScreen": "#canvas-search", "m_Map": "#canvas-map",
               "m_SearchScreenBackgroudImage": "#search-bg", "m_MapScreenBackgroudImage": "#map-bg",
               "m_InputBlocker": "#blocker"}}],
           "children": [
             {"id": "src", "name": "NarrationSource", "components": [{"type": "AudioSource", "fields": {"m_bPlayOnAwake": false}}]}]},
          {"id": "area", "name": "Area", "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "sizeDelta": [16, 9]},
           "children": [
             {"id": "box", "name": "TextBox", "active": false, "rect": {},
              "children": [{"id": "box-text", "name": "Text", "components": [{"type": "Text"}]},
                           {"id": "next-text", "name": "NextTextButton", "active": false, "components": [{"type": "Image"}]}]},
             {"id": "slot", "name": "Slot", "active": false, "rect": {}},
             {"id": "next-page", "name": "NextPageButton", "components": [
                {"type": "NextPageButton"}, {"type": "Animator", "fields": {"m_Controller": "anim/Throb.json"}}]},
             {"id": "blocker", "name": "Blocker", "rect": {}}]},
          {"id": "canvas-search", "name": "SearchScreen", "active": false, "rect": {}, "children": [
             )" + Obj("search-bg", R"("rect": {}, "components": [{"type": "Image"}])") + ",\n" +
               Obj("CandleSparkles") + "," + Obj("PotionSparkles") + "," + Obj("SpellBookSparkles") + "," +
               Obj("PantsSparkles") + ",\n" + Target("CandleButton", "OnClickSearchCandle") + "," +
               Target("PotionButton", "OnClickSearchPotion") + "," + Target("SpellBookButton", "OnClickSearchSpellBook") +
               "," + Target("PantsButton", "OnClickSearchPants") + "," + Target("WandButton", "OnClickSearchWand") + R"(]},
          {"id": "search-page", "name": "SearchPage", "components": [{"type": "SearchPage", "fields": {
             "m_CandleStickParticleSystemContainer": "#CandleSparkles", "m_PotionBottleParticleSystemContainer": "#PotionSparkles",
             "m_SpellBookParticleSystemContainer": "#SpellBookSparkles", "m_PantsParticleSystemContainer": "#PantsSparkles",
             "m_SearchingButtonCandle": "#CandleButton", "m_SearchingButtonPants": "#PantsButton",
             "m_SearchingButtonPotionBottle": "#PotionButton", "m_SearchingButtonSpellBook": "#SpellBookButton",
             "m_SearchingButtonWand": "#WandButton", "m_NormalNarration": "narration/search_page.wav",
             "m_aSearchSounds": ["narration/candle.wav", "narration/potion.wav", "narration/spell_book.wav",
                                 "narration/pants.wav", "narration/wand.wav"], "m_SearchPage": "SEARCH"}}]},
          {"id": "canvas-map", "name": "MapScreen", "active": false, "rect": {}, "children": [
             )" + Obj("map-bg", R"("rect": {}, "components": [{"type": "Image"}])") + ",\n" + Obj("Farmer") + "," +
               Obj("Sheep") + "," + Obj("Florist") + "," + Obj("ShopKeeper") + ",\n" +
               Obj("FlowerStall", R"("rect": {}, "components": [{"type": "Image"}])") + "," +
               Obj("Shop", R"("rect": {}, "components": [{"type": "Image"}])") + ",\n" + At("MarkHome", 1, 1) + "," +
               At("MarkFarm", 2, 5) + "," + At("MarkFlorist", 12, 6) + "," + At("MarkShop", 12, 2) + ",\n" +
               At("Tobbin", 7, 7) + "," + Obj("FarmButton") + "," + Obj("FloristButton") + "," + Obj("ShopButton") + R"(]},
          {"id": "map-controller", "name": "Map", "components": [{"type": "Map", "fields": {
             "m_TobbinLocations": ["#MarkHome", "#MarkFarm", "#MarkFlorist", "#MarkShop"], "m_TobbinSprite": "#Tobbin",
             "m_FarmerSprite": "#Farmer", "m_SheepSprite": "#Sheep", "m_FloristSprite": "#Florist",
             "m_ShopKeeperSprite": "#ShopKeeper", "m_FlowerStallImage": "#FlowerStall", "m_ShopImage": "#Shop",
             "m_FlowerStallImageNormal": "art/stall.png", "m_FlowerStallImageGrey": "art/stall_grey.png",
             "m_ShopImageNormal": "art/shop.png", "m_ShopImageGrey": "art/shop_grey.png",
             "m_FarmButton": "#FarmButton", "m_FloristButton": "#FloristButton", "m_ShopButton": "#ShopButton",
             "m_aMultipleNarration": ["narration/map_1.wav", "narration/map_2.wav", "narration/map_3.wav"]}}]}]})";
    }

    // The container "normal" is given both to the page and to SearchPageFns, while "opening" is
    // known to SearchPageFns alone. The Found elements belong to no container, as they are read
    // singly. The lengths help to tell the passages apart: the opening lasts 0.7 seconds in all,
    // the normal text 0.9 and the page's own clip 0.6.
    std::string SearchJson() const {
        return R"({"objects": [{"id": "page", "name": "PageSearch", "components": [{"type": "Page", "fields": {
            "m_ThisPageID": "SEARCH", "m_eCanvasType": "SEARCH_SCREEN", "m_PageImage": "art/search.png",
            "m_PrevPage": "TITLE", "m_bBehaviourChangesAccordingToMode": true, "m_aNextPages": ["MAP", "FARM"],
            "m_NarrationContainer": "#normal", "m_Narration": "narration/search_page.wav", "m_Hint": "#hint",
            "m_PreActivateFunction": )" + Hook("#search-fns", "SearchPagePreActivateFunction") + R"(,
            "m_InitFunction": )" + Hook("#search-fns", "SearchPageInitFunction") + R"(,
            "m_OverrideNextButtonThrob": )" + Hook("#search-fns", "SearchPageNextPageButtonThrobOverride") + R"(,
            "m_UnloadPageFn": )" + Hook("#search-fns", "SearchPageUnloadFn") + R"(}}],
          "children": [
            {"id": "search-fns", "name": "SearchPageFns", "components": [{"type": "SearchPageFns", "fields": {
               "m_NarrationElementSearchCandle": "#FoundCandle", "m_NarrationElementSearchPants": "#FoundPants",
               "m_NarrationElementSearchPotionBottle": "#FoundPotion", "m_NarrationElementSearchSpellBook": "#FoundSpellBook",
               "m_NarrationElementSearchWand": "#FoundWand", "m_NormalNarrationContainer": "#normal",
               "m_InitialNarrationContainer": "#opening"}}]},
            )" + Container("opening", R"("#Opening1", "#Opening2")") + "," + Container("normal", R"("#Normal1", "#Normal2", "#Normal3")") +
               ",\n" + Element("Opening1", "opening_1", "Look around") + "," + Element("Opening2", "opening_2", "Find the wand") +
               "," + Element("Normal1", "normal_1", "He looks") + "," + Element("Normal2", "normal_2", "He finds things") +
               "," + Element("Normal3", "normal_3", "And the wand") + ",\n" + Element("FoundCandle", "candle", "A candle") +
               "," + Element("FoundPotion", "potion", "A potion") + "," + Element("FoundSpellBook", "spell_book", "A spell book") +
               "," + Element("FoundPants", "pants", "Pants") + "," + Element("FoundWand", "wand", "The wand") + "," +
               Element("hint", "search_hint", "Tap the sparkles") + "]}]}";
    }

    // The page's own container holds Map1 alone; the three that take turns are in "narrations".
    // Their order must match m_aMultipleNarration in MainJson, since one index serves both: turn 1
    // is the element Map2 with words on and the clip map_2 with words off. The page's own clip,
    // map_page, is a different one, so a test can notice if it is played by mistake.
    std::string MapJson() const {
        return R"({"objects": [{"id": "page", "name": "PageMap", "components": [{"type": "Page", "fields": {
            "m_ThisPageID": "MAP", "m_eCanvasType": "MAP_SCREEN", "m_PageImage": "art/map.png", "m_PrevPage": "SEARCH",
            "m_NextPage": "_PAGE_COUNT_", "m_NarrationContainer": "#narration", "m_Narration": "narration/map_page.wav",
            "m_Hint": "#hint",
            "m_InitFunction": )" + Hook("#map-fns", "InitFn") + R"(,
            "m_PostPageTurnFunction": )" + Hook("#map-fns", "PostPageTurnFn") + R"(,
            "m_UnloadPageFn": )" + Hook("#map-fns", "UnloadFn") + R"(}}],
          "children": [
            {"id": "map-fns", "name": "MapPageFns", "components": [{"type": "MapPageFns", "fields": {"m_NarrationElements": "#narrations"}}]},
            )" + Container("narration", R"("#Map1")") + "," + Container("narrations", R"("#Map1", "#Map2", "#Map3")") + ",\n" +
               Element("Map1", "map_1", "Here is the map") + "," + Element("Map2", "map_2", "The map again") + "," +
               Element("Map3", "map_3", "Off we go") + "," + Element("hint", "map_hint", "Tap a place") + "]}]}";
    }

    // A place's first page: it records its visit, and leads back to the map
    // (or on to the frustration page once all three are done).
    static std::string PlaceJson(const std::string& page, const std::string& visitFlag) {
        // For FARM this gives an object named PageFARM with m_bHaveVisitedFarm set to true. An
        // empty visitFlag omits the field altogether, as an empty field name would not be usable.
        // The next page is _PAGE_COUNT_, meaning none, so where the page leads is decided while
        // the book runs.
        return R"({"objects": [{"name": "Page)" + page + R"(", "components": [{"type": "Page", "fields": {"m_ThisPageID": ")" +
               page + R"(", "m_PrevPage": "MAP", "m_NextPage": "_PAGE_COUNT_")" +
               (visitFlag.empty() ? "" : ", \"" + visitFlag + "\": true") + "}}]}]}";
    }

protected:
    // The fixture's pages.
    PID SEARCH{}, MAP{}, FARM{}, FLORIST{}, SHOP{}, HOME{};
};

// Defined down here because it needs the complete SearchMapBook, and inline because a header
// included by several test sources would otherwise define it more than once.
inline void Listener::LateUpdate() {
    frames.push_back({book->PlayingClip(), book->BoxText(), book->Throbbing()});
}

} // namespace pb::test
