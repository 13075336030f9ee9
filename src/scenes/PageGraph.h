#pragma once
// The book's story in each reading mode, read from the page records of every
// page scene before the pages are loaded:
//
//   m_Graph.Read(this);                        // once; the files come on the worker
//   if (m_Graph.IsReady())
//       for (TheBook::PAGE_ID page : m_Graph.Story(TheBook::BOOK_MODE::READ_ONLY)) Show(page);
//
// A mode's story is every page a reader can come to from the book's first
// page, each once, in the order a walk meets them that takes each page's next
// page first and the map's places after it, in the map's order: the same
// rules, visited places included, as the turns follow (Page::NextPageIDFor).
// A page whose scene cannot be read ends the walk there; loading it reports why.
#include "book/Page.h"
#include "book/TheBook.h"
#include <array>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace pb {

class Behaviour;

class PageGraph {
public:
    using PAGE_ID = TheBook::PAGE_ID;
    using BOOK_MODE = TheBook::BOOK_MODE;

    // Reads the page scenes of the book's page list (not the title's, which
    // starts no story); the answer is dropped if owner goes first.
    void Read(Behaviour* owner);
    bool IsReady() const { return m_bReady; }
    // Empty until ready.
    const std::vector<PAGE_ID>& Story(BOOK_MODE eMode) const;

    // The page records as a scene file authors them: the fields of each Page
    // component that decide where the story goes, on records that are no
    // scene's (the other fields keep their defaults).
    static std::vector<std::unique_ptr<Page>> LinksOf(const nlohmann::json& scene);
    // The walk itself, with the story's roles (first page, map, frustration
    // page, the map's places) taken from the book.
    static std::vector<PAGE_ID> Walk(const std::map<PAGE_ID, const Page*>& pages, const TheBook& roles,
                                     BOOK_MODE eMode);

private:
    std::map<PAGE_ID, std::unique_ptr<Page>> m_Pages;
    std::array<std::vector<PAGE_ID>, 2> m_Stories;
    bool m_bReady = false;
};

} // namespace pb
