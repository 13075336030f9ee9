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
