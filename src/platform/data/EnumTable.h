#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pb {

// Names of an enumeration's values, for scene data ("BOTTOM_RIGHT") and the
// state dump. Built from the enumerator list itself by PB_ENUM, so the names
// are written once.
//
// An enumeration whose names come from content (the book's pages) has a
// table of that kind: it starts with the fixed entries its declaration gives
// and takes the content's names with SetContentEntries when the content is
// opened. Scene data names its values; numbers are refused, since they move
// whenever the content's list changes.
class EnumTable {
public:
    explicit EnumTable(const char* enumeratorList);
    // what: one value as messages call it ("page"); listedIn: where the names
    // are given ("book.json /pages").
    EnumTable(const char* fixedEntries, std::string what, std::string listedIn);

    bool FromName(std::string_view name, int& out) const;
    bool IsValue(int v) const;
    // nullptr for a value without a name.
    const char* ToName(int v) const;
    const std::vector<std::pair<std::string, int>>& Entries() const { return m_Entries; }
    std::vector<std::string> Names() const;

    bool IsContentDefined() const { return !m_ListedIn.empty(); }
    const std::string& What() const { return m_What; }
    const std::string& ListedIn() const { return m_ListedIn; }
    // These, then the fixed entries. `withdrawn`: names the content gives
    // with a fault already reported; a use of one is not reported again.
    void SetContentEntries(const std::vector<std::pair<std::string, int>>& entries,
                           std::vector<std::string> withdrawn = {});
    bool IsWithdrawn(std::string_view name) const;

private:
    std::vector<std::pair<std::string, int>> m_Entries;
    std::vector<std::pair<std::string, int>> m_Fixed;
    std::vector<std::string> m_Withdrawn;
    std::string m_What = "enum name";
    std::string m_ListedIn;
};

// The name of a value of an enumeration declared with PB_ENUM, PB_ENUM_CLASS
// or PB_ENUM_NS, or a content table: EnumName(TheBook::BOOK_MODE::READ_ONLY) is
// "READ_ONLY", and a page's is its name in the book's page list. nullptr for a value
// without a name (a number that content or arithmetic produced).
template <class E> const char* EnumName(E e) {
    return PbEnumTable(static_cast<E*>(nullptr)).ToName(static_cast<int>(e));
}
template <class E> const char* EnumNameOr(E e, const char* fallback) {
    const char* n = EnumName(e);
    return n ? n : fallback;
}

} // namespace pb

// Declares an unscoped enumeration and its name table; inside a class.
#define PB_ENUM(Name, ...)                                                                                             \
    enum Name { __VA_ARGS__ };                                                                                         \
    friend const ::pb::EnumTable& PbEnumTable(Name*) {                                                                 \
        static const ::pb::EnumTable table(#__VA_ARGS__);                                                              \
        return table;                                                                                                  \
    }

// A scoped enumeration and its name table; inside a class. For enumerations
// of one class whose value names repeat (CREDITS the page and the canvas).
#define PB_ENUM_CLASS(Name, ...)                                                                                       \
    enum class Name { __VA_ARGS__ };                                                                                   \
    friend const ::pb::EnumTable& PbEnumTable(Name*) {                                                                 \
        static const ::pb::EnumTable table(#__VA_ARGS__);                                                              \
        return table;                                                                                                  \
    }

// The same at namespace scope.
#define PB_ENUM_NS(Name, ...)                                                                                          \
    enum Name { __VA_ARGS__ };                                                                                         \
    inline const ::pb::EnumTable& PbEnumTable(Name*) {                                                                 \
        static const ::pb::EnumTable table(#__VA_ARGS__);                                                              \
        return table;                                                                                                  \
    }
