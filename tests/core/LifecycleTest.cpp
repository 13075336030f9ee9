// Order of the lifecycle calls, destruction, activation and handles.
#include "platform/core/Behaviour.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "support/EngineFixture.h"
#include <string>
#include <vector>

namespace pb {
namespace {

// Checks when the engine makes its lifecycle calls and what becomes of objects, handles and
// transforms around them. Recorder components append a line for each logged call to this shared
// list, and the tests run a number of frames and compare the list with the expected order. Taking
// the list also empties it, so every comparison covers just the calls since the last one. The
// remaining tests look at handles, copies, world placement and lookups directly.
std::vector<std::string> g_Calls;

class Recorder : public Behaviour {
public:
    // The reflected names are the keys that the scene files below use under "fields".
    static void Reflect(TypeBuilder<Recorder>& t) { t.Field("tag", &Recorder::tag).Field("other", &Recorder::other); }
    void Awake() override { g_Calls.push_back("Awake " + tag); }
    void Start() override { g_Calls.push_back("Start " + tag); }
    void Update() override { g_Calls.push_back("Update " + tag); }
    void LateUpdate() override { lateUpdates++; }
    void OnDestroy() override { g_Calls.push_back("OnDestroy " + tag); }
    std::string tag;
    Ref<GameObject> other;
    int lateUpdates = 0;
};
PB_REGISTER_TYPE(Recorder)

class LifecycleTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The list is global and outlives a test: calls logged while an earlier test was torn down
        // would otherwise show up here.
        g_Calls.clear();
    }
    // Returns the calls so far and leaves the list empty for the next check.
    static std::vector<std::string> Take() { return std::exchange(g_Calls, {}); }
};

TEST_F(LifecycleTest, EveryAwakeOfANewSceneComesBeforeAnyStartAndStartBeforeUpdate) {
    WriteScene("Two", R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder", "fields": {"tag": "a"}}],
         "children": [{"name": "B", "components": [{"type": "Recorder", "fields": {"tag": "b"}}]}]},
        {"name": "C", "components": [{"type": "Recorder", "fields": {"tag": "c"}}]}]})");
    AsyncOperation op = SceneManager::LoadSceneAsync("Two", LoadSceneMode::Additive);
    EXPECT_FALSE(op.IsDone());
    // The first frame finishes the load and runs Awake, Start and one Update for the three
    // recorders; the second adds one more Update. A parent comes before its child, and a root
    // before the next root.
    Frames(2);
    ASSERT_TRUE(op.IsDone());
    const std::vector<std::string> want = {"Awake a", "Awake b", "Awake c", "Start a", "Start b", "Start c",
                                           "Update a", "Update b", "Update c", "Update a", "Update b", "Update c"};
    EXPECT_EQ(Take(), want);
}

TEST_F(LifecycleTest, ObjectMadeDuringUpdateStartsNextFrameBeforeItsFirstUpdate) {
    struct Spawner : Behaviour {
        void Update() override {
            if (done) return;
            // Without this flag a new recorder would be made in every frame, and the second list
            // would not match.
            done = true;
            GameObject::Create("late")->AddComponent<Recorder>()->tag = "late";
        }
        bool done = false;
    };
    GameObject::Create("s")->AddComponent<Spawner>();
    Frames(1);
    // Awake at creation (the tag is set just after, hence empty).
    EXPECT_EQ(Take(), (std::vector<std::string>{"Awake "}));
    Frames(1);
    // Start and the first Update come in the same frame, one frame after the object was made.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Start late", "Update late"}));
}

TEST_F(LifecycleTest, AwakeWaitsForFirstActivation) {
    GameObject* parent = GameObject::Create("p");
    parent->SetActive(false);
    // The child is active itself; it is the inactive parent that keeps it from waking.
    GameObject* child = GameObject::Create("c", &parent->GetTransform());
    // Awake has not run when the tag is set, so it logs "x" later, unlike the recorder made under
    // an active spawner.
    child->AddComponent<Recorder>()->tag = "x";
    Frames(1);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    parent->SetActive(true);
    // Awake runs inside SetActive: no frame has passed since the call.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Awake x"}));
    Frames(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Start x", "Update x"}));
}

TEST_F(LifecycleTest, DestroyHappensBetweenFramesOrAfterItsDelay) {
    GameObject* now = GameObject::Create("now");
    GameObject* later = GameObject::Create("later");
    Ref<GameObject> rNow(now), rLater(later);
    Destroy(now);
    // The delay is 0.1 s, which is three frames of 1/30 s: the object outlives the first and is
    // gone after the third.
    Destroy(later, 0.1f);
    EXPECT_TRUE(rNow) << "still there until the frame ends";
    Frames(1);
    EXPECT_FALSE(rNow);
    EXPECT_TRUE(rLater);
    Frames(2); // t = 0.1
    EXPECT_FALSE(rLater);
}

TEST_F(LifecycleTest, HandlesReadAbsentOnceTheirSceneIsUnloaded) {
    WriteScene("Page", R"({"objects": [{"id": "h", "name": "Hero", "components": [{"type": "Recorder"}]}]})");
    Scene* s = SceneManager::LoadScene("Page", LoadSceneMode::Additive);
    ASSERT_NE(s, nullptr);
    Ref<GameObject> hero = s->GetRoot(0);
    Ref<Recorder> rec = hero->GetComponent<Recorder>();
    Ref<Transform> tr = &hero->GetTransform();
    Ref<Scene> scene = s;
    // All four must be present first, or their absence after the unload would prove nothing.
    ASSERT_TRUE(hero && rec && tr && scene);
    AsyncOperation op = SceneManager::UnloadSceneAsync("Page");
    Frames(1);
    EXPECT_TRUE(op.IsDone());
    EXPECT_FALSE(hero);
    EXPECT_FALSE(rec);
    EXPECT_FALSE(tr);
    EXPECT_FALSE(scene);
    EXPECT_EQ(SceneManager::GetSceneByName("Page"), nullptr);
    // A new object taking the freed slot is not reachable through the old handle.
    GameObject* fresh = GameObject::Create("fresh");
    // The handle must go on reading as absent even if the new object reuses the slot.
    EXPECT_NE(hero.Get(), fresh);
}

TEST_F(LifecycleTest, InstantiateCopiesFieldsAndPointsInnerReferencesIntoTheCopy) {
    WriteScene("T", R"({"objects": [
        {"id": "tmpl", "name": "Template", "active": false,
         "components": [{"type": "Recorder", "fields": {"tag": "t", "other": "#eye"}}],
         "children": [{"id": "eye", "name": "Eye"}]},
        {"id": "out", "name": "Outside", "components": [{"type": "Recorder", "fields": {"other": "#out"}}]}]})");
    Scene* s = SceneManager::LoadScene("T", LoadSceneMode::Single);
    ASSERT_NE(s, nullptr);
    GameObject* tmpl = s->GetRoot(0);
    // The template is inactive, as the scene file says, yet its copy comes out active.
    GameObject* copy = GameObject::Instantiate(*tmpl, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsActiveSelf());
    Recorder* r = copy->GetComponent<Recorder>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->tag, "t");
    ASSERT_TRUE(r->other);
    // "#eye" names the template's own child, so in the copy the reference has to point to the
    // copied child and not to the original.
    EXPECT_EQ(r->other.Get(), copy->GetTransform().GetChild(0)->GetGameObject());
    EXPECT_NE(r->other.Get(), tmpl->GetTransform().GetChild(0)->GetGameObject());
}

TEST_F(LifecycleTest, ReparentingKeepsTheWorldPlacement) {
    GameObject* a = GameObject::Create("a");
    a->GetTransform().SetLocalPosition({10, 0, 0});
    a->GetTransform().SetLocalScale({2, 2, 2});
    a->GetTransform().SetLocalRotation(Quat::Euler(0, 0, 90));
    GameObject* b = GameObject::Create("b");
    b->GetTransform().SetLocalPosition({12, 3, 1});
    // With true the world placement is kept and the local values are worked out anew: under a
    // parent scaled by 2, the local scale becomes 0.5, since 2 × 0.5 = 1.
    b->GetTransform().SetParent(&a->GetTransform(), true);
    Vec3 p = b->GetTransform().Position();
    EXPECT_NEAR(p.x, 12, 1e-4);
    EXPECT_NEAR(p.y, 3, 1e-4);
    EXPECT_NEAR(p.z, 1, 1e-4);
    EXPECT_NEAR(b->GetTransform().LossyScale().x, 1, 1e-5);
    // With false the local values are kept instead, and without a parent they are the world values
    // too.
    b->GetTransform().SetParent(nullptr, false);
    EXPECT_NEAR(b->GetTransform().Position().x, b->GetTransform().LocalPosition().x, 1e-6);
}

TEST_F(LifecycleTest, InactiveParentHidesDescendantsFromUpdatesAndLookups) {
    GameObject* p = GameObject::Create("p");
    GameObject* c = GameObject::Create("c", &p->GetTransform());
    Recorder* r = c->AddComponent<Recorder>();
    r->tag = "c";
    Frames(1);
    // Discards the calls of the first frame, so that the next check sees only what happens while
    // the parent is inactive.
    Take();
    p->SetActive(false);
    Frames(1);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(p->GetComponentInChildren<Recorder>(), nullptr);
    // Passing true includes inactive objects in the search; by default they are skipped, although
    // the component still exists.
    EXPECT_EQ(p->GetComponentInChildren<Recorder>(true), r);
}

} // namespace
} // namespace pb
