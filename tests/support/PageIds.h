#pragma once
// Pages of the book under test by name: a fixture book's (after WriteBook)
// or the demo book's.
#include "book/TheBook.h"
#include "scenes/PageList.h"
#include <gtest/gtest.h>
#include <string>

namespace pb::test {

inline TheBook::PAGE_ID PageId(const std::string& name) {
    const TheBook::PAGE_ID id = PageList::Find(name);
    EXPECT_TRUE(PageList::IsPage(id)) << "the book has no page " << name;
    return id;
}

inline std::string PageName(TheBook::PAGE_ID id) {
    const std::string n = PageList::Name(id);
    return n.empty() ? "?" : n;
}

} // namespace pb::test
