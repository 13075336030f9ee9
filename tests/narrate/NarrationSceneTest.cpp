// What the narration tool reads from a source scene and how it writes the
// scene into the built book.
#include "narrate/NarrationScene.h"

#include <gtest/gtest.h>

namespace pb::narrate {
namespace {

using ojson = nlohmann::ordered_json;

// A page whose container reads its elements in another order than the file
// lists them, with an empty entry and both reference forms; an element
// outside the container (a hint), a silent element, and objects that have
// nothing to do with narration.
const char* BED = R"({
  "comment": "the bed page",
  "objects": [
    {"id": "page", "name": "Bed", "transform": {"position": [0, 0.5, 0]},
     "components": [
       {"type": "Page", "fields": {"m_ThisPageID": "BED", "m_Narration": "narration/bed_page.wav",
                                   "m_NarrationContainer": "#words", "m_Hint": "#hint"}}],
     "children": [
       {"id": "second", "name": "Two", "components": [{"type": "NarrationElement",
         "fields": {"m_TheText": "He hid under the blanket.", "m_TheSample": "narration/bed_2.wav"}}]},
       {"id": "first", "name": "One", "active": false, "components": [
         {"type": "PageSoundEffect", "fields": {"m_Clip": "sounds/creak.wav"}},
         {"type": "NarrationElement", "fields": {"m_TheSample": "narration/bed_1.wav", "m_TheText": "It was bedtime."}}]},
       {"id": "quiet", "components": [{"type": "NarrationElement", "fields": {"m_TheText": "Shh."}}]},
       {"id": "words", "components": [{"type": "NarrationContainer",
         "fields": {"m_Elements": ["#first", null, "#second:NarrationElement", "#quiet"]}}]},
       {"id": "hint", "components": [{"type": "NarrationElement",
         "fields": {"m_TheSample": "narration/bed_hint.wav", "m_TheText": "Tap the blanket!"}}]}
     ]}
  ]
})";

// The clips are gathered in a map by path, so the test does not depend on the order in which the
// scene lists them. The hint is expected although no container names it, and the silent element
// yields no clip of its own.
TEST(NarrationScene, FindsEveryClipWithItsText) {
    NarrationScene s;
    ContentErrors errors;
    ASSERT_TRUE(s.Parse(BED, "scenes/Bed.json", errors)) << (errors.IsEmpty() ? "" : errors.List()[0].ToString());
    std::map<std::string, std::pair<std::string, bool>> got;
    for (const ClipUse& c : s.Clips()) got[c.clip] = {c.text, c.timed};
    using P = std::pair<std::string, bool>;
    EXPECT_EQ(got.size(), 4u);
    EXPECT_EQ(got["narration/bed_1.wav"], P("It was bedtime.", true));
    EXPECT_EQ(got["narration/bed_2.wav"], P("He hid under the blanket.", true));
    EXPECT_EQ(got["narration/bed_hint.wav"], P("Tap the blanket!", true));
    // The whole page: the container's elements in its order, the silent one included.
    EXPECT_EQ(got["narration/bed_page.wav"], P("It was bedtime. He hid under the blanket. Shh.", false));
}

TEST(NarrationScene, JoinsTextsWithSingleSpaces) {
    // An empty text is left out together with its space; otherwise two spaces would stand between
    // the sentences.
    EXPECT_EQ(NarrationScene::JoinTexts({"One.", "", "Two three."}), "One. Two three.");
    EXPECT_EQ(NarrationScene::JoinTexts({}), "");
}

// Drops every m_WordStartTimes, to compare the rest.
void DropTimes(ojson& j) {
    // Erasing a key that is not there does nothing, so objects without times pass through
    // unchanged.
    if (j.is_object()) j.erase("m_WordStartTimes");
    // Objects and arrays are both walked, as the times sit deep inside children and components.
    // Plain values end the recursion.
    if (j.is_structured())
        for (auto& v : j) DropTimes(v);
}

TEST(NarrationScene, WritesTheTimesAndChangesNothingElse) {
    NarrationScene s;
    ContentErrors errors;
    ASSERT_TRUE(s.Parse(BED, "scenes/Bed.json", errors));
    // One time per word of the clip's text: three for "It was bedtime." and five for "He hid under
    // the blanket." The page's own clip has no entry, as it is not timed.
    const std::map<std::string, std::vector<double>> times = {
        {"narration/bed_1.wav", {0.0, 0.312, 0.75}},
        {"narration/bed_2.wav", {0.0, 0.2, 0.41, 0.6, 0.9}},
        {"narration/bed_hint.wav", {0.0, 0.3, 0.5}}};
    ojson out = ojson::parse(s.Write(times));
    // The indexes follow the file, not the container: 0 is second, 1 is first, 2 is quiet and 4 is
    // the hint. The element of first is its component 1, because a sound effect comes before it.
    const auto& kids = out["objects"][0]["children"];
    EXPECT_EQ(kids[1]["components"][1]["fields"]["m_WordStartTimes"], ojson(times.at("narration/bed_1.wav")));
    EXPECT_EQ(kids[0]["components"][0]["fields"]["m_WordStartTimes"], ojson(times.at("narration/bed_2.wav")));
    EXPECT_EQ(kids[4]["components"][0]["fields"]["m_WordStartTimes"], ojson(times.at("narration/bed_hint.wav")));
    EXPECT_FALSE(kids[2]["components"][0]["fields"].contains("m_WordStartTimes")) << "a silent element has no times";
    // The page has a clip too, but a whole-page clip carries no times.
    EXPECT_FALSE(out["objects"][0]["components"][0]["fields"].contains("m_WordStartTimes"));
    // Everything else as it was, keys in their order.
    DropTimes(out);
    // The ordered JSON type keeps keys as they were written, so a key that moved would show here
    // as a difference. Both sides are parsed and dumped the same way, which takes spacing out of
    // the comparison.
    EXPECT_EQ(out.dump(), ojson::parse(BED).dump());
}

// The first field names the case in a failure message and plays no part in the check itself.
struct BadScene {
    const char* what;
    const char* scene;
    const char* expect;
};

class NarrationSceneErrors : public ::testing::TestWithParam<BadScene> {};

TEST_P(NarrationSceneErrors, NameTheFileAndThePlace) {
    NarrationScene s;
    ContentErrors errors;
    EXPECT_FALSE(s.Parse(GetParam().scene, "scenes/X.json", errors));
    // Exactly one error is wanted, so a mistake must not set off others. The assertion also guards
    // the indexing on the next line.
    ASSERT_EQ(errors.Size(), 1u) << GetParam().what;
    EXPECT_EQ(errors.List()[0].ToString(), GetParam().expect) << GetParam().what;
}

// Builds a scene by joining neighbouring string literals, so FIELDS must itself be a literal. The
// element always lands at /objects/0/components/0, the path that the expected messages begin with.
#define ELEMENT(FIELDS) R"({"objects": [{"id": "e", "components": [{"type": "NarrationElement", "fields": )" FIELDS "}]}]}"
// MORE adds further objects after the page and has to bring its own leading comma, or be "" for
// none. The first object added this way is /objects/1.
#define PAGE(FIELDS, MORE)                                                                                             \
    R"({"objects": [{"id": "p", "components": [{"type": "Page", "fields": )" FIELDS R"(}]})" MORE "]}"

// The clip with ".." starts with narration/ as required and is refused all the same, so the prefix
// alone is not enough. In the container case "#p" does exist, but it is the page and has no
// NarrationElement; the error points at the entry in the container. The malformed text is 13
// characters long, so its end is column 14. The largest double is about 1.8e308, which makes 1e400
// unreadable as a number, and column 111 is where its first digit stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, NarrationSceneErrors,
    ::testing::Values(
        BadScene{"times in a source scene",
                 ELEMENT(R"({"m_TheSample": "narration/a.wav", "m_TheText": "A b", "m_WordStartTimes": [0, 1]})"),
                 "scenes/X.json: /objects/0/components/0/fields/m_WordStartTimes: leave the word start times out: "
                 "narrate makes them (for a recorded clip, from its label file)"},
        BadScene{"a clip outside narration/", ELEMENT(R"({"m_TheSample": "sounds/a.wav", "m_TheText": "A"})"),
                 "scenes/X.json: /objects/0/components/0/fields/m_TheSample: the clip \"sounds/a.wav\" must be an "
                 ".ogg (or .wav) path under narration/, such as \"narration/name.ogg\""},
        BadScene{"a clip leaving the book", ELEMENT(R"({"m_TheSample": "narration/../../a.wav", "m_TheText": "A"})"),
                 "scenes/X.json: /objects/0/components/0/fields/m_TheSample: the clip \"narration/../../a.wav\" must "
                 "be an .ogg (or .wav) path under narration/, such as \"narration/name.ogg\""},
        BadScene{"a clip of another format", ELEMENT(R"({"m_TheSample": "narration/a.mp3", "m_TheText": "A"})"),
                 "scenes/X.json: /objects/0/components/0/fields/m_TheSample: the clip \"narration/a.mp3\" must "
                 "be an .ogg (or .wav) path under narration/, such as \"narration/name.ogg\""},
        BadScene{"a clip without text", ELEMENT(R"({"m_TheSample": "narration/a.wav"})"),
                 "scenes/X.json: /objects/0/components/0/fields/m_TheText: an element with a clip needs its text, a "
                 "string"},
        BadScene{"a page clip without a container", PAGE(R"({"m_Narration": "narration/p.wav"})", ""),
                 "scenes/X.json: /objects/0/components/0/fields/m_Narration: a whole-page clip takes its text from "
                 "the page's m_NarrationContainer, which is not set"},
        BadScene{"an unknown container",
                 PAGE(R"({"m_Narration": "narration/p.wav", "m_NarrationContainer": "#nope"})", ""),
                 "scenes/X.json: /objects/0/components/0/fields/m_NarrationContainer: no object with id \"#nope\""},
        BadScene{"a container entry that is no element",
                 PAGE(R"({"m_Narration": "narration/p.wav", "m_NarrationContainer": "#c"})",
                      R"(, {"id": "c", "components": [{"type": "NarrationContainer", "fields": {"m_Elements": ["#p"]}}]})"),
                 "scenes/X.json: /objects/1/components/0/fields/m_Elements/0: object \"#p\" has no NarrationElement"},
        BadScene{"malformed JSON", R"({"objects": [)",
                 "scenes/X.json: line 1, column 14: malformed JSON: syntax error while parsing value - "
                 "unexpected end of input; expected '[', '{', or a literal"},
        BadScene{"a number no double holds", ELEMENT(R"({"m_TheText": "A", "m_Volume": 1e400})"),
                 "scenes/X.json: line 1, column 111: the number 1e400 is too large"}));

} // namespace
} // namespace pb::narrate
