/*
 * Finds the narration clips in a scene's JSON, checks them, and writes the scene back with word
 * start times. Parse first walks the object tree into a SceneIndex, because references can point
 * to objects further on; then it goes through the elements, and then the pages, whose text is
 * joined from the elements they refer to. For each element's clip it notes the JSON pointer of the
 * fields, and Write uses these to place the times in a copy of the document. A problem drops the
 * clip concerned and the rest are still checked.
 */
#include "NarrationScene.h"

#include "platform/data/detail/JsonReader.h"

namespace pb::narrate {

using ojson = nlohmann::ordered_json;

namespace {

// fields points into the parsed document, so a Component is usable only while that document is
// unchanged.
struct Component {
    const ojson* fields = nullptr; // null when the component gives none
    std::string pointer;           // of its fields
};

// byId serves references; the two lists hold each element and page in document order, also those
// on objects without an id.
struct SceneIndex {
    // The first component of each type on an object, by the object's id.
    std::map<std::string, std::map<std::string, Component>> byId;
    std::vector<Component> elements;
    std::vector<Component> pages;

    // p is the JSON pointer of the array, extended by the index at each step, e.g.
    // "/objects/0/children/2".
    void Objects(const ojson& objects, const std::string& p) {
        if (!objects.is_array()) return;
        for (size_t i = 0; i < objects.size(); ++i) Object(objects[i], p + "/" + std::to_string(i));
    }

    void Object(const ojson& o, const std::string& p) {
        if (!o.is_object()) return;
        // Stays null for an object without a string id: its components are still listed, but no
        // reference can reach them.
        std::map<std::string, Component>* own = nullptr;
        if (auto id = o.find("id"); id != o.end() && id->is_string()) own = &byId[id->get<std::string>()];
        if (auto cs = o.find("components"); cs != o.end() && cs->is_array()) {
            for (size_t i = 0; i < cs->size(); ++i) {
                const ojson& c = (*cs)[i];
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
                Component comp;
                comp.pointer = p + "/components/" + std::to_string(i) + "/fields";
                if (auto f = c.find("fields"); f != c.end() && f->is_object()) comp.fields = &*f;
                const std::string type = c["type"].get<std::string>();
                if (type == "NarrationElement") elements.push_back(comp);
                if (type == "Page") pages.push_back(comp);
                // emplace keeps the first component of a type, also when two objects share an id.
                if (own) own->emplace(type, comp);
            }
        }
        if (auto ch = o.find("children"); ch != o.end()) Objects(*ch, p + "/children");
    }

    // "#id" or "#id:Type" to the object's component of the wanted type.
    const Component* Resolve(const ojson& ref, const std::string& want, const std::string& file,
                             const std::string& place, ContentErrors& errors) const {
        // A reference that is not a string becomes empty and is refused below with the same
        // message.
        const std::string s = ref.is_string() ? ref.get<std::string>() : std::string();
        const size_t colon = s.find(':');
        // In "#bed:Page" the colon is at 4, so three characters from 1 give "bed". Without a colon
        // the count is npos and takes the rest.
        const std::string id = s.size() > 1 ? s.substr(1, colon == std::string::npos ? colon : colon - 1) : "";
        if (s.empty() || s[0] != '#' || id.empty()) {
            errors.Add(file, place, "expected a reference \"#id\" to a " + want);
            return nullptr;
        }
        auto obj = byId.find(id);
        if (obj == byId.end()) {
            errors.Add(file, place, "no object with id \"#" + id + "\"");
            return nullptr;
        }
        auto comp = obj->second.find(want);
        // A type written in the reference must be the wanted one, even if the object has a
        // component of the wanted type too.
        if (comp == obj->second.end() || (colon != std::string::npos && s.substr(colon + 1) != want)) {
            errors.Add(file, place, "object \"#" + id + "\" has no " + want);
            return nullptr;
        }
        return &comp->second;
    }
};

// Null means either no fields at all or no field of that name; a field that holds a JSON null is
// returned, so callers test is_null themselves.
const ojson* Field(const Component& c, const char* name) {
    if (!c.fields) return nullptr;
    auto it = c.fields->find(name);
    return it == c.fields->end() ? nullptr : &*it;
}

// A clip the tool makes: an Ogg Vorbis or WAV file under narration/, inside the book.
bool ClipPath(const ojson& v, const std::string& file, const std::string& place, std::string& out,
              ContentErrors& errors) {
    if (!v.is_string()) {
        errors.Add(file, place, "expected a clip path such as \"narration/name.ogg\"");
        return false;
    }
    out = v.get<std::string>();
    // rfind from position 0 tests the start of the path. ".." is refused anywhere, even inside a
    // file name.
    const bool inside = out.rfind("narration/", 0) == 0 && out.find("..") == std::string::npos &&
                        out.find('\\') == std::string::npos && out.find("//") == std::string::npos;
    // "narration/" has 10 characters and the extension 4, so more than 14 means a name of at least
    // one. Case counts: ".OGG" is refused.
    const bool audio = out.size() > 14 && (out.compare(out.size() - 4, 4, ".ogg") == 0 ||
                                           out.compare(out.size() - 4, 4, ".wav") == 0);
    if (!inside || !audio) {
        errors.Add(file, place, "the clip \"" + out + "\" must be an .ogg (or .wav) path under narration/, such as \"narration/name.ogg\"");
        return false;
    }
    return true;
}

} // namespace

std::string NarrationScene::JoinTexts(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) {
        // Skipping empty texts keeps two spaces from meeting where one is missing.
        if (t.empty()) continue;
        if (!out.empty()) out += ' ';
        out += t;
    }
    return out;
}

bool NarrationScene::Parse(std::string_view text, const std::string& file, ContentErrors& errors) {
    m_Clips.clear();
    m_TimedFields.clear();
    const size_t before = errors.Size();
    if (!JsonReader::Parse(text, file, m_Doc, errors)) return false;
    if (!m_Doc.is_object()) {
        errors.Add(file, "", "expected a JSON object with \"objects\"");
        return false;
    }
    SceneIndex index;
    if (auto objs = m_Doc.find("objects"); objs != m_Doc.end()) index.Objects(*objs, "/objects");

    for (const Component& e : index.elements) {
        const ojson* sample = Field(e, "m_TheSample");
        // An element without a clip is no error; it is left out here but can still give its text
        // to a page.
        if (!sample || sample->is_null()) continue;
        ClipUse use;
        use.file = file;
        use.place = e.pointer + "/m_TheSample";
        use.timed = true;
        if (!ClipPath(*sample, file, use.place, use.clip, errors)) continue;
        const ojson* words = Field(e, "m_TheText");
        if (!words || !words->is_string()) {
            errors.Add(file, e.pointer + "/m_TheText", "an element with a clip needs its text, a string");
            continue;
        }
        // Write sets this field itself, so a value from the source would be overwritten.
        if (Field(e, "m_WordStartTimes")) {
            errors.Add(file, e.pointer + "/m_WordStartTimes",
                       "leave the word start times out: narrate makes them (for a recorded clip, from its label file)");
            continue;
        }
        use.text = words->get<std::string>();
        // A JSON pointer is kept because Write looks the place up in a copy of the document. The
        // clip name has to be copied before use is moved from on the next step.
        m_TimedFields.emplace_back(ojson::json_pointer(e.pointer), use.clip);
        m_Clips.push_back(std::move(use));
    }

    for (const Component& pg : index.pages) {
        const ojson* whole = Field(pg, "m_Narration");
        // A page without a whole-page clip needs no container either, so nothing more of it is
        // checked.
        if (!whole || whole->is_null()) continue;
        ClipUse use;
        use.file = file;
        use.place = pg.pointer + "/m_Narration";
        if (!ClipPath(*whole, file, use.place, use.clip, errors)) continue;
        const ojson* ref = Field(pg, "m_NarrationContainer");
        if (!ref || ref->is_null()) {
            errors.Add(file, use.place, "a whole-page clip takes its text from the page's m_NarrationContainer, which is not set");
            continue;
        }
        const Component* box =
            index.Resolve(*ref, "NarrationContainer", file, pg.pointer + "/m_NarrationContainer", errors);
        if (!box) continue;
        const ojson* list = Field(*box, "m_Elements");
        // A missing list counts as empty and ends in the "no text" error below; a list that is
        // null is refused here.
        if (list && !list->is_array()) {
            errors.Add(file, box->pointer + "/m_Elements", "expected an array of \"#id\" references");
            continue;
        }
        std::vector<std::string> texts;
        // Remembers a bad reference while the loop goes on, so that all of them are reported
        // before the page is dropped.
        bool ok = true;
        for (size_t i = 0; list && i < list->size(); ++i) {
            const ojson& entry = (*list)[i];
            if (entry.is_null()) continue; // an empty entry of the reading order
            const Component* el = index.Resolve(entry, "NarrationElement", file,
                                                box->pointer + "/m_Elements/" + std::to_string(i), errors);
            if (!el) {
                ok = false;
                continue;
            }
            const ojson* t = Field(*el, "m_TheText");
            // An element without words adds neither a text nor a part, so the two lists stay in
            // step.
            if (!t || !t->is_string() || t->get<std::string>().empty()) continue;
            texts.push_back(t->get<std::string>());
            const ojson* sample = Field(*el, "m_TheSample");
            // The path needs no check here: the loop over the elements has already put every
            // sample that is set through ClipPath.
            use.parts.push_back({sample && sample->is_string() ? sample->get<std::string>() : "", texts.back()});
        }
        if (!ok) continue;
        use.text = JoinTexts(texts);
        if (use.text.empty()) {
            errors.Add(file, use.place, "the page's narration container has no text to speak");
            continue;
        }
        m_Clips.push_back(std::move(use));
    }
    return errors.Size() == before;
}

std::string NarrationScene::Write(const std::map<std::string, std::vector<double>>& times) const {
    // Works on a copy, so the parsed scene stays as read and Write can be called again with other
    // times.
    ojson doc = m_Doc;
    for (const auto& [where, clip] : m_TimedFields) {
        auto it = times.find(clip);
        // A clip without times leaves its element as it was. ordered_json keeps the order of
        // insertion, so the new field comes after the existing ones.
        if (it != times.end()) doc[where]["m_WordStartTimes"] = it->second;
    }
    return doc.dump(2) + "\n";
}

} // namespace pb::narrate
