// The author's tools on the demo book's sources: the checker finds nothing
// wrong in the source folder, and in each broken copy of it exactly one
// problem, with the nearest name where a name was mistyped; the scene schema
// (picturebook --schema) fits every shipped scene and, with Debian's JSON
// Schema validator, refuses the broken copies whose fault lies in one value.
#include "support/RunCommand.h"
#include "support/TempFolder.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace pb {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;

const std::string EXE = std::string(PB_BINARY_DIR) + "/picturebook";
const fs::path SOURCE = fs::path(PB_SOURCE_DIR) / "content" / "book";
const std::string VALIDATE = std::string(PB_SOURCE_DIR) + "/tools/validate-scenes";

fs::path Scratch(const std::string& name) {
    return fs::temp_directory_path() / ("pb-authoring-" + std::to_string(::getpid()) + "-" + name);
}

class AuthoringToolsTest : public ::testing::Test {
protected:
    // The demo book's schema, made once from its source folder.
    static void SetUpTestSuite() {
        schema = Scratch("schema.json");
        int code = -1;
        const std::string out = RunCommand(EXE + " --schema " + schema.string() + " --content " + SOURCE.string() + " 2>&1", code);
        ASSERT_EQ(code, 0) << out;
    }
    static void TearDownTestSuite() { fs::remove(schema); }
    static fs::path schema;
};
fs::path AuthoringToolsTest::schema;

TEST_F(AuthoringToolsTest, TheSourceFolderChecksCleanAndEveryShippedSceneFitsTheSchema) {
    int code = -1;
    std::string out = RunCommand(EXE + " --check " + SOURCE.string(), code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out, "no problems found in " + SOURCE.string() + "\n");
    for (const fs::path& book : {SOURCE, fs::path(PB_BINARY_DIR) / "book"}) {
        out = RunCommand(VALIDATE + " " + schema.string() + " " + book.string() + " 2>&1", code);
        EXPECT_EQ(code, 0) << book << ":\n" << out;
    }
}

// One fault in a copy of the sources: one message, and whether the schema sees it.
struct Broken {
    const char* name;
    const char* scene;
    const char* from;
    const char* to;
    std::string message; // the whole line the checker prints
    bool schemaSees;     // a reference into the same file is beyond a schema
};
class BrokenCopyTest : public AuthoringToolsTest, public ::testing::WithParamInterface<Broken> {
protected:
    void SetUp() override {
        fs::copy(SOURCE, dir, fs::copy_options::recursive);
        const fs::path file = dir / "scenes" / GetParam().scene;
        std::string text = test::ReadText(file);
        const size_t at = text.find(GetParam().from);
        ASSERT_NE(at, std::string::npos) << GetParam().from << " is not in " << file;
        text.replace(at, std::string(GetParam().from).size(), GetParam().to);
        std::ofstream(file, std::ios::binary) << text;
    }
    const test::TempFolder m_Folder{"pb-authoring"};
    const fs::path dir = m_Folder / "book";
};

TEST_P(BrokenCopyTest, OneMessageWithTheNearestNameAndTheSchemaRefusesIt) {
    const Broken& c = GetParam();
    int code = -1;
    const std::string out = RunCommand(EXE + " --check " + dir.string(), code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, c.message + "\n1 problem found\n");
    if (c.schemaSees) {
        const std::string v = RunCommand(VALIDATE + " " + schema.string() + " " + dir.string() + " 2>&1", code);
        EXPECT_EQ(code, 1) << v;
        EXPECT_NE(v.find(std::string("scenes/") + c.scene + ": "), std::string::npos) << v;
    }
}

const std::string BED = "scenes/Page_Bed.json: /objects/0/components/0/";

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenCopyTest,
    ::testing::Values(
        Broken{"FieldTypo", "Page_Bed.json", "\"m_PageImage\"", "\"m_PageImag\"",
               BED + "fields/m_PageImag: type Page has no field \"m_PageImag\" (did you mean \"m_PageImage\"?)", true},
        Broken{"MissingPicture", "Page_Bed.json", "\"art/pages/bed.png\"", "\"art/pages/bde.png\"",
               BED + "fields/m_PageImage: missing file \"art/pages/bde.png\" (did you mean \"art/pages/bed.png\"?)", true},
        // The first page's way back to the title: a page added to the book
        // leaves it as it is.
        Broken{"WrongPageNameInTheGraph", "Page_Bed.json", "\"m_PrevPage\": \"TITLE\"", "\"m_PrevPage\": \"TITL\"",
               BED + "fields/m_PrevPage: no page \"TITL\" in book.json /pages (did you mean \"TITLE\"?)", true},
        Broken{"UnknownType", "Page_Tree.json", "\"type\": \"Page\"", "\"type\": \"Pgae\"",
               "scenes/Page_Tree.json: /objects/0/components/0/type: unknown type \"Pgae\" (did you mean \"Page\"?)", true},
        Broken{"BadEnum", "Page_Bed.json", "\"m_eCanvasType\": \"BASIC_PAGE\"", "\"m_eCanvasType\": \"BASIC_PAG\"",
               BED + "fields/m_eCanvasType: unknown enum name \"BASIC_PAG\" (did you mean \"BASIC_PAGE\"?)", true},
        Broken{"DanglingReference", "Page_Bed.json", "\"m_NarrationContainer\": \"#narration\"",
               "\"m_NarrationContainer\": \"#narratoin\"",
               BED + "fields/m_NarrationContainer: no object with id \"#narratoin\" (did you mean \"#narration\"?)", false}),
    [](const ::testing::TestParamInfo<Broken>& i) { return std::string(i.param.name); });

} // namespace
} // namespace pb
