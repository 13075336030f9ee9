// Every kind of content problem is reported with the file and the place, and
// loading goes on with the rest of the scene.
#include "platform/core/Behaviour.h"
#include "platform/core/SceneManager.h"
#include "platform/data/Reflect.h"
#include "support/EngineFixture.h"
#include <functional>

namespace pb {
namespace {

// Scenes and asset files are written under m_Root and loaded through SceneManager, and the outcome
// is judged by the returned Scene and the error lines in the Debug log. Two outcomes are kept
// apart: a bad component or field is logged while LoadScene still returns a scene, whereas a file
// that breaks the JSON syntax or a limit gives nullptr. Sample has a field for each kind of value
// under test, and Blob is a minimal asset whose decode and finalize callbacks pass a byte count
// along. SetUp registers Blob and writes its files, which has to happen before the first load.
class Blob : public Asset {
public:
    size_t size = 0;
};
struct DecodedBlob : DecodedAsset {
    size_t size;
};

class Sample : public Behaviour {
public:
    PB_ENUM(CORNER, TOP_LEFT, TOP_RIGHT, NONE = 7)
    static void Reflect(TypeBuilder<Sample>& t) {
        // Scene files and the expected messages use these strings, so renaming one here breaks the
        // table below. The suggestions rest on them too: m_fSped is close enough to m_fSpeed for
        // it to be offered.
        t.Field("m_fSpeed", &Sample::m_fSpeed)
            .Field("m_eCorner", &Sample::m_eCorner)
            .Field("m_Target", &Sample::m_Target)
            .Field("m_Picture", &Sample::m_Picture)
            .Field("m_aNums", &Sample::m_aNums)
            .Field("m_OnDone", &Sample::m_OnDone)
            .Method("Ping", &Sample::Ping)
            .Method("SetSpeed", &Sample::SetSpeed);
    }
    void Ping() { ++pings; }
    void SetSpeed(float f) { m_fSpeed = f; }
    float m_fSpeed = 1;
    CORNER m_eCorner = TOP_LEFT;
    Ref<GameObject> m_Target;
    std::shared_ptr<Blob> m_Picture;
    // Two slots: a scene may list fewer, as Good does with [4], but a third entry is an error.
    std::array<int, 2> m_aNums{};
    HookList m_OnDone;
    int pings = 0;
};
PB_REGISTER_TYPE(Sample)

class LoaderErrorsTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        AssetTypeInfo t;
        t.name = "Blob";
        t.type = typeid(Blob);
        t.decode = [](std::vector<uint8_t>&& b, const std::string&, std::string&) {
            auto d = std::make_unique<DecodedBlob>();
            d->size = b.size();
            return std::unique_ptr<DecodedAsset>(std::move(d));
        };
        t.finalize = [](std::unique_ptr<DecodedAsset> d, const std::string&, std::string&) {
            auto b = std::make_shared<Blob>();
            // The cast holds only because decode above made a DecodedBlob; if one callback changes
            // its type, both must.
            b->size = static_cast<DecodedBlob&>(*d).size;
            return std::shared_ptr<Asset>(b);
        };
        Assets::RegisterType(t);
        WriteFile("art/ok.bin", "12345");
        // A link to itself: it exists, yet cannot be opened.
        std::filesystem::create_symlink("loop.bin", m_Root / "art/loop.bin");
    }
    std::string Errors() const {
        std::string all;
        // Lines of other levels are passed over. Each message gets a closing newline, so a case
        // whose expect ends in one also proves that no "did you mean" follows.
        for (auto& l : Debug::Lines())
            if (l.level == Debug::Level::Error) all += l.text + "\n";
        return all;
    }
};

// The test looks for expect as a substring of the log, so a case may start at the pointer or even
// at the field name where the file prefix is not what it checks.
struct BadCase {
    const char* what;
    const char* components; // the components array of object 0
    const char* expect;     // the whole message, file and place included
};

class LoaderErrorsTable : public LoaderErrorsTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(LoaderErrorsTable, NamesTheFileAndThePlace) {
    const BadCase& c = GetParam();
    // The fragment is pasted in raw, so it must be a complete JSON array. The ids matter to the
    // reference cases: #bb is near #b, #nobody is near neither. Object b has no components, hence
    // no method to suggest when Ping is not found, while a carries the Sample whose Ping is
    // offered for Pong.
    WriteScene("Bad", std::string(R"({"objects": [{"id": "a", "name": "A", "components": )") + c.components +
                          R"(}, {"id": "b", "name": "B"}]})");
    Scene* s = SceneManager::LoadScene("Bad", LoadSceneMode::Single);
    ASSERT_NE(s, nullptr) << "the rest of the scene still loads";
    EXPECT_EQ(s->RootCount(), 2);
    EXPECT_NE(Errors().find(c.expect), std::string::npos) << c.what << "\nerrors were:\n" << Errors();
}

// Several faults come twice: a name far from all known ones, reported without a suggestion, and a
// near miss with one. The pointer counts from 0 and goes as deep as the fault: [3000000000] ends
// in /m_aNums/0, while three entries for two slots are a fault of the array itself and end in
// /m_aNums. 1e300 fits a double but not a float, so it is the field that refuses it, not the JSON
// reader.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderErrorsTable,
    ::testing::Values(
        BadCase{"unknown type", R"([{"type": "Nope"}])", "scenes/Bad.json: /objects/0/components/0/type: unknown type \"Nope\"\n"},
        BadCase{"misspelt type", R"([{"type": "Sampel"}])",
                "/objects/0/components/0/type: unknown type \"Sampel\" (did you mean \"Sample\"?)"},
        BadCase{"unknown field", R"([{"type": "Sample", "fields": {"m_fSped": 2}}])",
                "scenes/Bad.json: /objects/0/components/0/fields/m_fSped: type Sample has no field \"m_fSped\" "
                "(did you mean \"m_fSpeed\"?)"},
        BadCase{"misspelt key", R"([{"type": "Sample", "feilds": {}}])",
                "/objects/0/components/0/feilds: unknown key \"feilds\" (did you mean \"fields\"?)"},
        BadCase{"wrong value type", R"([{"type": "Sample", "fields": {"m_fSpeed": "fast"}}])",
                "scenes/Bad.json: /objects/0/components/0/fields/m_fSpeed: expected a number, found a string"},
        BadCase{"unknown enum name", R"([{"type": "Sample", "fields": {"m_eCorner": "MIDDLE"}}])",
                "scenes/Bad.json: /objects/0/components/0/fields/m_eCorner: unknown enum name \"MIDDLE\"\n"},
        BadCase{"misspelt enum name", R"([{"type": "Sample", "fields": {"m_eCorner": "TOP_RIHGT"}}])",
                "m_eCorner: unknown enum name \"TOP_RIHGT\" (did you mean \"TOP_RIGHT\"?)"},
        BadCase{"dangling reference", R"([{"type": "Sample", "fields": {"m_Target": "#nobody"}}])",
                "scenes/Bad.json: /objects/0/components/0/fields/m_Target: no object with id \"#nobody\"\n"},
        BadCase{"misspelt reference", R"([{"type": "Sample", "fields": {"m_Target": "#bb"}}])",
                "m_Target: no object with id \"#bb\" (did you mean \"#b\"?)"},
        BadCase{"missing asset", R"([{"type": "Sample", "fields": {"m_Picture": "art/gone.bin"}}])",
                "scenes/Bad.json: /objects/0/components/0/fields/m_Picture: missing file \"art/gone.bin\"\n"},
        BadCase{"misspelt asset", R"([{"type": "Sample", "fields": {"m_Picture": "art/k.bin"}}])",
                "m_Picture: missing file \"art/k.bin\" (did you mean \"art/ok.bin\"?)"},
        BadCase{"path leaving the root", R"([{"type": "Sample", "fields": {"m_Picture": "../../etc/passwd"}}])",
                "scenes/Bad.json: /objects/0/components/0/fields/m_Picture: asset path \"../../etc/passwd\" leaves the content root"},
        BadCase{"absolute path", R"([{"type": "Sample", "fields": {"m_Picture": "/etc/passwd"}}])",
                "/objects/0/components/0/fields/m_Picture: asset path \"/etc/passwd\" is not relative to the content root"},
        BadCase{"unknown hook method", R"([{"type": "Sample", "fields": {"m_OnDone": [{"target": "#b", "method": "Ping"}]}}])",
                "scenes/Bad.json: /objects/0/components/0/fields/m_OnDone/0/method: object \"#b\" has no method \"Ping\"\n"},
        BadCase{"misspelt hook method", R"([{"type": "Sample", "fields": {"m_OnDone": [{"target": "#a", "method": "Pong"}]}}])",
                "m_OnDone/0/method: object \"#a\" has no method \"Pong\" (did you mean \"Ping\"?)"},
        BadCase{"hook argument of the wrong type",
                R"([{"type": "Sample", "fields": {"m_OnDone": [{"target": "#a", "method": "SetSpeed", "arg": true}]}}])",
                "/objects/0/components/0/fields/m_OnDone/0/arg: expected a number, found a bool"},
        BadCase{"too many array entries", R"([{"type": "Sample", "fields": {"m_aNums": [1, 2, 3]}}])",
                "/objects/0/components/0/fields/m_aNums: expected at most 2 entries, found 3"},
        BadCase{"number beyond a float", R"([{"type": "Sample", "fields": {"m_fSpeed": 1e300}}])",
                "scenes/Bad.json: /objects/0/components/0/fields/m_fSpeed: the number 1e+300 is too large"},
        BadCase{"integer beyond an int", R"([{"type": "Sample", "fields": {"m_aNums": [3000000000]}}])",
                "/objects/0/components/0/fields/m_aNums/0: the integer 3000000000 is out of range"},
        BadCase{"enum number beyond an int", R"([{"type": "Sample", "fields": {"m_eCorner": -99999999999}}])",
                "/objects/0/components/0/fields/m_eCorner: the integer -99999999999 is out of range"},
        BadCase{"a folder as an asset", R"([{"type": "Sample", "fields": {"m_Picture": "art"}}])",
                "scenes/Bad.json: /objects/0/components/0/fields/m_Picture: \"art\" is a folder, not a file"},
        BadCase{"an asset that cannot be opened", R"([{"type": "Sample", "fields": {"m_Picture": "art/loop.bin"}}])",
                "/objects/0/components/0/fields/m_Picture: cannot read \"art/loop.bin\": Too many levels of symbolic links"}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores here, and the names must differ
        // within the suite. "misspelt type" becomes misspelt_type.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// What a whole file may not ask of the reader; the message says the limit.
struct FileCase {
    const char* what;
    // A function rather than a string, so that a text of up to 16 MiB is built when its case runs
    // and not when the cases are listed.
    std::function<std::string()> text;
    const char* expect;
};

class LoaderFileErrors : public LoaderErrorsTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(LoaderFileErrors, RefuseTheFileSayingWhereAndWhy) {
    WriteScene("Bad", GetParam().text());
    EXPECT_EQ(SceneManager::LoadScene("Bad", LoadSceneMode::Additive), nullptr);
    EXPECT_NE(Errors().find(GetParam().expect), std::string::npos) << GetParam().what << "\nerrors were:\n" << Errors();
}

// Objects within objects, two JSON levels each (the object and its children).
std::string Deep(int objects) {
    // The root object and its objects array take two levels, so the depth is 2 + 2 × objects: 49
    // give 100. The innermost children array stays empty.
    std::string s = R"({"objects": [)";
    for (int i = 0; i < objects; ++i) s += R"({"children": [)";
    for (int i = 0; i < objects; ++i) s += "]}";
    return s + "]}";
}

// The columns can be worked out, counting from 1. Nesting: the prefix is 13 characters and each
// object adds 14, so 49 objects end at 13 + 49 × 14 = 699, and the brace at 700 opens level 101.
// String: the opening quote is at 13, the 1048577 letters fill 14 to 1048590, and the error is
// placed at the closing quote, 1048591.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoaderFileErrors,
    ::testing::Values(
        FileCase{"a number no double holds",
                 [] { return std::string(R"({"objects": [{"transform": {"position": [1e400, 0, 0]}}]})"); },
                 "scenes/Bad.json: line 1, column 42: the number 1e400 is too large"},
        // Once a stack overflow in the loader.
        FileCase{"objects nested 20000 deep", [] { return Deep(20000); },
                 "scenes/Bad.json: line 1, column 700: nested deeper than 100 levels (the limit)"},
        FileCase{"a string too long",
                 [] { return R"({"comment": ")" + std::string((1u << 20) + 1, 'a') + "\"}"; },
                 "scenes/Bad.json: line 1, column 1048591: a string of 1048577 bytes is longer than the limit of 1 MiB"},
        FileCase{"an array too long",
                 [] {
                     // This first 0 and the 100000 after it make 100001 entries, one over.
                     std::string s = R"({"comment": [0)";
                     for (int i = 0; i < 100000; ++i) s += ",0";
                     return s + "]}";
                 },
                 "more than 100000 entries in one array (the limit)"},
        FileCase{"a file too large", [] { return std::string((16u << 20) + 1, ' '); },
                 "scenes/Bad.json: the file is 16777217 bytes, more than the limit of 16 MiB for a JSON file"}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(LoaderErrorsTest, NestingWithinTheLimitLoads) {
    // Exactly 100 levels, so this guards the limit from below: a check that refused the hundredth
    // level would fail here.
    WriteScene("Deep", Deep(49));
    EXPECT_NE(SceneManager::LoadScene("Deep", LoadSceneMode::Additive), nullptr) << Errors();
}

TEST_F(LoaderErrorsTest, ASceneThatIsNoFileIsNotCalledMissing) {
    std::filesystem::create_directories(m_Root / "scenes/Folder.json");
    // A relative target is resolved from the link's own folder, so this link leads back to itself.
    std::filesystem::create_symlink("Loop.json", m_Root / "scenes/Loop.json");
    EXPECT_EQ(SceneManager::LoadScene("Folder", LoadSceneMode::Additive), nullptr);
    EXPECT_EQ(SceneManager::LoadScene("Loop", LoadSceneMode::Additive), nullptr);
    EXPECT_EQ(SceneManager::LoadScene("Gone", LoadSceneMode::Additive), nullptr);
    // The log gathers all three failures, so it is read once, after the last load.
    const std::string e = Errors();
    EXPECT_NE(e.find("scenes/Folder.json: cannot load scene \"Folder\": \"scenes/Folder.json\" is a folder, not a file"),
              std::string::npos) << e;
    EXPECT_NE(e.find("cannot load scene \"Loop\": cannot read \"scenes/Loop.json\": Too many levels of symbolic links"),
              std::string::npos) << e;
    EXPECT_NE(e.find("cannot load scene \"Gone\": missing file \"scenes/Gone.json\""), std::string::npos) << e;
}

TEST_F(LoaderErrorsTest, MalformedJsonNamesTheLineAndColumn) {
    WriteScene("Broken", "{\"objects\": [\n  {\"name\": \"A\",,}\n]}");
    EXPECT_EQ(SceneManager::LoadScene("Broken", LoadSceneMode::Additive), nullptr);
    EXPECT_NE(Errors().find("scenes/Broken.json: line 2, column 16: malformed JSON"), std::string::npos) << Errors();
}

TEST_F(LoaderErrorsTest, GoodDataLoadsEnumsByNameAndNumberReferencesAssetsAndHooks) {
    // Covers the forms a scene may use: an enum by name or by number, a hook target with or
    // without its component type, and an array shorter than the field. Object a refers to b before
    // b appears in the file, so such references can only be resolved once b exists.
    WriteScene("Good", R"({"objects": [
        {"id": "a", "name": "A", "components": [{"type": "Sample", "fields": {
            "m_fSpeed": 2.5, "m_eCorner": "NONE", "m_Target": "#b", "m_Picture": "art/ok.bin", "m_aNums": [4],
            "m_OnDone": [{"target": "#b:Sample", "method": "Ping"}, {"target": "#b", "method": "SetSpeed", "arg": 9}]}}]},
        {"id": "b", "name": "B", "components": [{"type": "Sample", "fields": {"m_eCorner": 1}}]}]})");
    Scene* s = SceneManager::LoadScene("Good", LoadSceneMode::Single);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Errors(), "");
    auto* a = s->GetRoot(0)->GetComponent<Sample>();
    auto* b = s->GetRoot(1)->GetComponent<Sample>();
    EXPECT_EQ(a->m_fSpeed, 2.5f);
    EXPECT_EQ(a->m_eCorner, Sample::NONE);
    EXPECT_EQ(b->m_eCorner, Sample::TOP_RIGHT);
    EXPECT_EQ(a->m_Target.Get(), s->GetRoot(1));
    ASSERT_TRUE(a->m_Picture);
    EXPECT_EQ(a->m_Picture->size, 5u);
    EXPECT_EQ(a->m_aNums[0], 4);
    EXPECT_TRUE(a->m_OnDone.HasBoundCall());
    EXPECT_FALSE(b->m_OnDone.HasBoundCall());
    // Both calls run in this one Invoke and land on b: Ping raises pings to 1 and SetSpeed
    // replaces the default 1 with 9.
    a->m_OnDone.Invoke();
    EXPECT_EQ(b->pings, 1);
    EXPECT_EQ(b->m_fSpeed, 9.0f);
}

TEST_F(LoaderErrorsTest, AssetsNothingHoldsAreReleased) {
    WriteScene("Pic", R"({"objects": [{"name": "A", "components": [{"type": "Sample", "fields": {"m_Picture": "art/ok.bin"}}]}]})");
    ASSERT_NE(SceneManager::LoadScene("Pic", LoadSceneMode::Additive), nullptr);
    EXPECT_EQ(Assets::CachedCount(), 1u);
    // The release is an operation that needs a frame to finish, so the count says something only
    // after Frames(1).
    AsyncOperation release = SceneManager::UnloadUnusedAssets();
    Frames(1);
    EXPECT_TRUE(release.IsDone());
    EXPECT_EQ(Assets::CachedCount(), 1u) << "the scene still holds it";
    // The unload needs its own frame before the next release: while the scene lives, its Sample
    // holds m_Picture and the blob would stay cached.
    SceneManager::UnloadSceneAsync("Pic");
    Frames(1);
    release = SceneManager::UnloadUnusedAssets();
    Frames(1);
    EXPECT_EQ(Assets::CachedCount(), 0u);
}

} // namespace
} // namespace pb
