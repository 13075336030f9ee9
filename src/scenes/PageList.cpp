/*
 * Turns the page list of book.json into PAGE_ID numbers and names, and answers lookups in both
 * directions. Read is registered during static initialisation as the handler of the "pages"
 * section; it checks the array and fills two tables shared by the whole file: the entries, whose
 * index is the PAGE_ID, and the table of enum names. The lookups at the end work on that same
 * list, so until a book has been read Count is 0 and no value is a page.
 */
#include "scenes/PageList.h"
#include "platform/app/BookManifest.h"
#include "platform/data/NearestName.h"
#include <nlohmann/json.hpp>
#include <algorithm>
#include <cctype>

namespace pb {
namespace {

using PAGE_ID = TheBook::PAGE_ID;
constexpr const char* FILE_NAME = "book.json";

// Built on first use, so the list exists whichever source file's static initialisers run first.
std::vector<PageList::Entry>& pages() {
    static std::vector<PageList::Entry> p;
    return p;
}

EnumTable& names() {
    static EnumTable t("_PAGE_COUNT_ = -1", "page", "book.json /pages");
    return t;
}

// The cast is needed because a negative char passed to isalpha is undefined behaviour. BED_2
// passes, while 2BED, _BED and an empty name fail.
bool IsName(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

using json = nlohmann::json;

void Read(const json* v, const std::string& at, ContentErrors& errors) {
    // Both tables are emptied before any check, so a missing or malformed section leaves no pages
    // from an earlier read.
    pages().clear();
    names().SetContentEntries({});
    if (!v) return;
    if (!v->is_array()) {
        errors.Add(FILE_NAME, at, "expected an array of pages, found " + JsonTypeName(*v));
        return;
    }
    std::vector<std::pair<std::string, int>> entries;
    // places runs parallel to entries: places[i] is where the page numbered i stands in the file.
    std::vector<std::string> places, withdrawn;
    for (size_t i = 0; i < v->size(); ++i) {
        const json& e = (*v)[i];
        const std::string p = at + "/" + std::to_string(i);
        if (!e.is_object()) {
            errors.Add(FILE_NAME, p, "expected {\"name\": \"PAGE\", \"scene\": \"Scene\"}, found " + JsonTypeName(e));
            continue;
        }
        PageList::Entry entry;
        // Either flag silences the later complaints about a missing name or scene, because the
        // unknown key or wrong type has already been reported.
        bool ok = true, typo = false;
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& k = it.key();
            const std::string kp = p + "/" + k;
            if (k == "name" || k == "scene") {
                if (!it.value().is_string()) {
                    errors.Add(FILE_NAME, kp, "expected a string, found " + JsonTypeName(it.value()));
                    ok = false;
                } else {
                    (k == "name" ? entry.name : entry.scene) = it.value().get<std::string>();
                }
            } else if (k == "alwaysInMemory") {
                if (it.value().is_boolean()) entry.alwaysInMemory = it.value().get<bool>();
                else errors.Add(FILE_NAME, kp, "expected a bool, found " + JsonTypeName(it.value()));
            } else if (k != "comment") {
                typo = true;
                errors.Add(FILE_NAME, kp, "unknown key \"" + k + "\"" +
                                              DidYouMean(NearestName(k, {"name", "scene", "alwaysInMemory", "comment"})));
            }
        }
        // A page without a usable name is left out, and the scenes naming it
        // say nothing more; a page without its scene keeps its place (and
        // the pages after it theirs) and has nothing to load.
        if (entry.name.empty()) {
            if (!typo && ok) errors.Add(FILE_NAME, p, "a page needs its \"name\"");
            continue;
        }
        if (!IsName(entry.name) || entry.name == "_PAGE_COUNT_") {
            errors.Add(FILE_NAME, p + "/name",
                       "\"" + entry.name + "\" cannot name a page: use letters, digits and _, starting with a letter");
            withdrawn.push_back(entry.name);
            continue;
        }
        if (entry.scene.empty() && !typo && ok) errors.Add(FILE_NAME, p, "a page needs its \"scene\"");
        auto same = std::find_if(entries.begin(), entries.end(), [&](auto& x) { return x.first == entry.name; });
        if (same != entries.end()) {
            errors.Add(FILE_NAME, p + "/name",
                       "a second page \"" + entry.name + "\" (the first is " + places[static_cast<size_t>(same - entries.begin())] + ")");
            continue;
        }
        entry.place = p;
        // The size before the push is the page's index, and the name must be copied before entry
        // is moved away. With TITLE, BED, BED, MAP the second BED is skipped and MAP gets 2, not
        // 3.
        entries.emplace_back(entry.name, static_cast<int>(pages().size()));
        places.push_back(p);
        pages().push_back(std::move(entry));
    }
    if (pages().empty()) errors.Add(FILE_NAME, at, "the book has no pages");
    names().SetContentEntries(entries, withdrawn);
}

const bool registered = (BookManifest::AddSection("pages", Read), true);

} // namespace

// The name table of TheBook::PAGE_ID (declared a friend there): the book's
// page names, which scene data and the state dump read and write.
const EnumTable& PbEnumTable(TheBook::PAGE_ID*) { return names(); }

const std::vector<PageList::Entry>& PageList::Pages() { return pages(); }

// _PAGE_COUNT_ is -1, so it fails the lower bound.
bool PageList::IsPage(PAGE_ID ePage) {
    const int i = static_cast<int>(ePage);
    return i >= 0 && i < Count();
}

PAGE_ID PageList::Find(std::string_view name) {
    for (size_t i = 0; i < pages().size(); ++i)
        if (pages()[i].name == name) return static_cast<PAGE_ID>(i);
    return PAGE_ID::_PAGE_COUNT_;
}

std::string PageList::Name(PAGE_ID ePage) {
    if (ePage == PAGE_ID::_PAGE_COUNT_) return "_PAGE_COUNT_";
    const Entry* e = At(ePage);
    return e ? e->name : std::string();
}

// The pointer leads into the vector, so the next Read invalidates it.
const PageList::Entry* PageList::At(PAGE_ID ePage) {
    return IsPage(ePage) ? &pages()[static_cast<size_t>(ePage)] : nullptr;
}

} // namespace pb
