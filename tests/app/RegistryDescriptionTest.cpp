// What the scene schema tells an author comes from the registrations: every
// type scene data can create, every field and every hook method says in one
// line what it is.
#include "platform/data/detail/TypeRegistry.h"
#include <gtest/gtest.h>
#include <string>

namespace pb {
namespace {

bool OneLine(const std::string& s) { return !s.empty() && s.find('\n') == std::string::npos && s.size() <= 160; }

TEST(RegistryDescriptionTest, EveryTypeFieldAndMethodSaysWhatItIs) {
    int types = 0;
    for (const auto& t : TypeRegistry::Get().Types()) {
        if (t->create) {
            ++types;
            EXPECT_TRUE(OneLine(t->description)) << t->name << ": \"" << t->description << "\"";
        }
        for (const FieldInfo& f : t->fields)
            EXPECT_TRUE(OneLine(f.description)) << t->name << "." << f.name << ": \"" << f.description << "\"";
        for (const MethodInfo& m : t->methods)
            EXPECT_TRUE(OneLine(m.description)) << t->name << "." << m.name << "(): \"" << m.description << "\"";
    }
    EXPECT_GT(types, 40);
}

} // namespace
} // namespace pb
