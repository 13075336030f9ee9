// The reading aids in the headless player's state dump: the reading speed and
// the words' size ("reading"), and the words of the text box with the screen
// point a script taps each at, the last word tapped and what it plays
// ("wordTap").
#include "book/ReadingMemory.h"
#include "book/TheBook.h"
#include "narration/ReadingSpeed.h"
#include "narration/TextBoxLayout.h"
#include "narration/WordTaps.h"
#include "platform/app/Application.h"
#include "platform/app/StateDump.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/TimeStretch.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Text.h"
#include <nlohmann/json.hpp>

namespace pb {
namespace {

using json = nlohmann::json;

// Each word of the box with the middle of its box in the script's
// coordinates (pixels from the top-left, as `tap X Y` takes them).
json Words(Text& text) {
    json words = json::array();
    const Canvas* canvas = text.GetCanvas();
    if (!canvas || !text.GetGameObject()->IsActiveInHierarchy()) return words;
    const std::string& plain = text.PlainText();
    size_t start = 0;
    for (int i = 0; start <= plain.size(); ++i) {
        size_t end = plain.find(' ', start);
        if (end == std::string::npos) end = plain.size();
        Vec2 local;
        if (end > start && text.WordCentre(i, local)) {
            auto toScript = [&](Vec2 at) {
                const Vec2 screen = RectTransformUtility::WorldToScreenPoint(
                    canvas->EventCamera(), text.GetTransform().TransformPoint(Vec3{at.x, at.y, 0}));
                return Vec2{screen.x, static_cast<float>(Screen::Height()) - screen.y};
            };
            const Vec2 middle = toScript(local);
            json entry = {{"index", i}, {"word", plain.substr(start, end - start)}, {"x", middle.x}, {"y", middle.y}};
            // Its first box, left, top, width and height, for a tap beside it.
            Rect box;
            if (text.WordBox(i, box)) {
                const Vec2 a = toScript({box.XMin(), box.YMax()}), b = toScript({box.XMax(), box.YMin()});
                entry["box"] = {a.x, a.y, b.x - a.x, b.y - a.y};
            }
            words.push_back(std::move(entry));
        }
        if (end == plain.size()) break;
        start = end + 1;
    }
    return words;
}

void Dump(json& root) {
    const TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    json reading = {{"stretcher", TimeStretch::LibraryName()},
                    {"speedOffered", ReadingSpeed::IsOffered()},
                    {"narrationTimeScale", book->NarrationTimeScale()}};
    if (const ReadingSpeed* speed = ReadingSpeed::g_Inst.Get()) {
        reading["speedPercent"] = speed->Percent();
        reading["stretchesPending"] = speed->PendingCount();
    }
    const ReadingMemory* memory = ReadingMemory::g_Inst.Get();
    if (const TextBoxLayout* layout = memory ? memory->m_TextBoxLayout.Get() : nullptr) {
        reading["textSize"] = EnumValue(layout->Size());
        reading["fontSize"] = layout->FontSize();
        if (const RectTransform* rt = layout->GetComponent<RectTransform>())
            reading["textBoxSize"] = {rt->SizeDelta().x, rt->SizeDelta().y};
    }
    root["reading"] = std::move(reading);

    WordTaps* taps = WordTaps::g_Inst.Get();
    Text* text = book->m_TheTextBoxTextElement.Get();
    json tap = {{"words", text ? Words(*text) : json::array()}, {"last", nullptr}};
    if (taps && taps->LastTap()) {
        const WordTaps::Tap& t = *taps->LastTap();
        tap["last"] = {{"index", t.word}, {"word", t.text}, {"clip", t.clip}, {"from", t.from}, {"to", t.to}};
    }
    const AudioSource* source = taps ? taps->m_WordSource.Get() : nullptr;
    const bool playing = source && source->IsPlaying();
    tap["playing"] = playing;
    tap["clip"] = playing && source->Clip() ? json(source->Clip()->Name()) : json(nullptr);
    tap["position"] = playing ? source->GetTime() : 0.0f;
    root["wordTap"] = std::move(tap);
}

const bool registered = (StateDump::AddProvider("readAlong", Dump), true);

} // namespace
} // namespace pb
