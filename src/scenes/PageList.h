#pragma once
// The book's pages in book order, as book.json lists them:
//
//   "pages": [{"name": "TITLE", "scene": "Main"},
//             {"name": "BED", "scene": "Page_Bed"},
//             {"name": "MAP", "scene": "Page_Map", "alwaysInMemory": true}]
//
// A page's place in the list is its PAGE_ID and its name is the PAGE_ID name
// that scene data, the state dump and scripts use; the first page is the
// title page, which lives in the main scene. Adding, removing or renaming a
// page is an edit of this list and of the scenes that link to the page.
//
//   TheBook::PAGE_ID bed = PageList::Find("BED");
//   if (PageList::IsPage(bed)) Log(PageList::Name(bed));
#include "book/TheBook.h"
#include <string>
#include <string_view>
#include <vector>

namespace pb {

class PageList {
public:
    struct Entry {
        std::string name;
        std::string scene;
        bool alwaysInMemory = false;
        std::string place; // its JSON pointer in book.json, for messages
    };
    static const std::vector<Entry>& Pages();
    static int Count() { return static_cast<int>(Pages().size()); }
    static bool IsPage(TheBook::PAGE_ID ePage);
    // _PAGE_COUNT_ when the book has no page of that name.
    static TheBook::PAGE_ID Find(std::string_view name);
    // The page's name; "_PAGE_COUNT_" for none, "" for a value that is no page.
    static std::string Name(TheBook::PAGE_ID ePage);
    static const Entry* At(TheBook::PAGE_ID ePage);
};

} // namespace pb
