// The engine's asserted invariants: a programmer error stops a debug build at
// the fault, with the reason, instead of reading freed or foreign memory.
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"
#include "support/EngineFixture.h"
#include <string>

namespace pb {
namespace {

class InvariantTest : public test::EngineFixture {};

#ifdef NDEBUG
TEST_F(InvariantTest, CheckedInDebugBuildsOnly) { GTEST_SKIP() << "release builds compile the checks away"; }
#else
TEST_F(InvariantTest, ProgrammerErrorsStopAtTheFaultWithTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GameObject* go = GameObject::Create("Gone");
    const Ref<GameObject> dead = go;
    World::Get().DestroyNow(go);
    ASSERT_FALSE(dead) << "the handle reads as absent: only dereferencing it is the fault";
    EXPECT_DEATH((void)dead->Name(), "dereferenced a handle whose object is gone");
    EXPECT_DEATH((void)*dead, "dereferenced a handle whose object is gone");
    EXPECT_DEATH((void)ObjectTable::Resolve({1u << 30, 1}), "object id past the end of the object table");
    EXPECT_EQ(ObjectTable::Resolve({}), nullptr) << "the null id is no fault";
}
#endif

} // namespace
} // namespace pb
