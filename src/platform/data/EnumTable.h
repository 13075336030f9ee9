#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pb {

// Names of an enumeration's values, for scene data ("BOTTOM_RIGHT") and the
// state dump. Built from the enumerator list itself by PB_ENUM, so the names
// are written once.
class EnumTable {
public:
    explicit EnumTable(const char* enumeratorList);
    bool FromName(std::string_view name, int& out) const;
    bool IsValue(int v) const;
    // nullptr for a value without a name.
    const char* ToName(int v) const;
    const std::vector<std::pair<std::string, int>>& Entries() const { return m_Entries; }

private:
    std::vector<std::pair<std::string, int>> m_Entries;
};

// The name of a value of an enumeration declared with PB_ENUM, PB_ENUM_CLASS
// or PB_ENUM_NS: EnumName(TheBook::PAGE_ID::MAP) is "MAP". nullptr for a value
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
