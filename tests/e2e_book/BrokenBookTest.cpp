// The demo book with one file broken in each of the ways that once crashed
// or hung the player. For every row the checker names the file and the
// place; then the executable's tour reads the whole broken book to the
// credits, reporting each problem as it meets it and going on.
#include "support/TempFolder.h"
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

void SetBe32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

// The ways to break a file.
void NumberNoDoubleHolds(const fs::path& p) {
    std::string s = Read(p);
    s.replace(s.find('{'), 1, R"({"comment": 1e400,)");
    Write(p, s);
}
void FirstImageChunkRunsPastTheEnd(const fs::path& p) {
    std::string s = Read(p);
    SetBe32(s, s.find("IDAT") - 4, 0x7FFFFF00u);
    Write(p, s);
}
void CutInHalf(const fs::path& p) { Write(p, Read(p).substr(0, fs::file_size(p) / 2)); }
void DeclareHugeSize(const fs::path& p) {
    std::string s = Read(p);
    SetBe32(s, 16, 60000);
    SetBe32(s, 20, 60000);
    SetBe32(s, 29, SDL_crc32(0, s.data() + 12, 17));
    Write(p, s);
}
void MakeAFolder(const fs::path& p) {
    fs::remove(p);
    fs::create_directories(p);
}
void NestObjects20000Deep(const fs::path& p) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < 20000; ++i) s += R"({"children": [)";
    for (int i = 0; i < 20000; ++i) s += "]}";
    Write(p, s + "]}");
}
void MakeUnreadable(const fs::path& p) {
    // A link to itself: listed, yet it cannot be opened (as root, permissions
    // would not stop the read).
    fs::remove(p);
    fs::create_symlink(p.filename(), p);
}
// A WAV clip in the clip's place (the decoder goes by the bytes, not the
// name) with a chunk whose name is no text and whose length is absurd.
void WavWithBogusChunkName(const fs::path& p) {
    std::string wav("RIFF\x24\x00\x00\x00WAVE", 12);
    wav += std::string("\x00'\xFFx\xFF\xFF\xFF\x7F", 8);
    wav += std::string("fmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1F\x00\x00\x80\x3E\x00\x00\x02\x00\x10\x00", 24);
    Write(p, wav);
}

struct Breakage {
    const char* what;
    const char* file;
    std::function<void(const fs::path&)> breakIt;
    // A line of the checker's output begins with `where` (file and place) and holds `says`.
    const char* where;
    const char* says;
    // A line the player logs as it reads on (may be the same).
    const char* playerSays;
};

const std::vector<Breakage>& Rows() {
    static const std::vector<Breakage> rows = {
        {"a page scene with a number no double holds", "scenes/Page_Tree.json", NumberNoDoubleHolds,
         "scenes/Page_Tree.json: line 1, column 13", "the number 1e400 is too large",
         "TheBook: page TREE cannot be shown; turning to DRESS_UP instead"},
        {"an animator controller with a number no double holds", "anim/TobbinShadow.json", NumberNoDoubleHolds,
         "anim/TobbinShadow.json: line 1, column 13", "the number 1e400 is too large",
         "anim/TobbinShadow.json: line 1, column 13: the number 1e400 is too large"},
        {"a picture whose chunk runs past the end", "art/pages/bed.png", FirstImageChunkRunsPastTheEnd,
         "scenes/Page_Bed.json: /objects/0/components/0/fields/m_PageImage",
         "art/pages/bed.png: PNG: chunk IDAT at byte 51 declares 2147483392 bytes but only",
         "art/pages/bed.png: PNG: chunk IDAT at byte 51 declares 2147483392 bytes"},
        {"a picture cut short", "art/pages/florist_2.png", CutInHalf,
         "scenes/Page_Florist2.json: /objects/0/components/0/fields/m_PageImage",
         "art/pages/florist_2.png: PNG: chunk IDAT at byte", "art/pages/florist_2.png: PNG: chunk IDAT at byte"},
        {"a picture declaring 60000 x 60000", "art/pages/shop_1.png", DeclareHugeSize,
         "scenes/Page_Shop1.json: /objects/0/components/0/fields/m_PageImage",
         "art/pages/shop_1.png: PNG: the image declares 60000 x 60000 pixels, more than the limit of 8192 on a side",
         "art/pages/shop_1.png: PNG: the image declares 60000 x 60000 pixels"},
        {"an asset path naming a folder", "art/pages/laughing.png", MakeAFolder,
         "scenes/Page_Laughing.json: /objects/0/components/0/fields/m_PageImage",
         "\"art/pages/laughing.png\" is a folder, not a file", "\"art/pages/laughing.png\" is a folder, not a file"},
        {"a page scene nested 20000 deep", "scenes/Page_Kids.json", NestObjects20000Deep,
         "scenes/Page_Kids.json: line 1, column 700", "nested deeper than 100 levels (the limit)",
         "TheBook: page KIDS cannot be shown; turning to PARCEL instead"},
        {"a page scene that cannot be read", "scenes/Page_Farmer2.json", MakeUnreadable,
         "scenes/Page_Farmer2.json", "cannot read \"scenes/Page_Farmer2.json\": Too many levels of symbolic links",
         "TheBook: page FARMER_2 cannot be shown; turning to FLORIST_1 instead"},
        {"a sound with a bogus chunk name", "sounds/bed_boing.ogg", WavWithBogusChunkName,
         "scenes/Page_Bed.json: /objects/",
         "sounds/bed_boing.ogg: WAV: chunk '\\x00\\x27\\xFFx' at byte 12 declares 2147483647 bytes",
         "sounds/bed_boing.ogg: WAV: chunk '\\x00\\x27\\xFFx' at byte 12"},
        {"a sound cut short", "sounds/calendar_flip.ogg", CutInHalf, "scenes/Page_Bed.json: /objects/",
         "sounds/calendar_flip.ogg: OGG: page at byte", "sounds/calendar_flip.ogg: OGG: page at byte"},
    };
    return rows;
}

struct Outcome {
    int code;
    std::string out;
};
Outcome Execute(const fs::path& dir, const std::string& args) {
    const std::string cmd = "cd " + dir.string() + " && " + PB_BINARY_DIR + "/picturebook " + args + " > out.txt 2>&1";
    const int status = std::system(cmd.c_str());
    return {WEXITSTATUS(status), Read(dir / "out.txt")};
}
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}
std::string Tail(const std::string& s) { return s.substr(s.size() > 6000 ? s.size() - 6000 : 0); }

class BrokenBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(fs::path(PB_BINARY_DIR) / "book", book, fs::copy_options::recursive);
        for (const Breakage& b : Rows()) b.breakIt(book / b.file);
    }
    const pb::test::TempFolder dir{"pb-broken"};
    const fs::path book = dir / "book";
};

TEST_F(BrokenBookTest, TheCheckerNamesEachFileAndPlaceAndTheTourReadsToTheCredits) {
    const Outcome check = Execute(dir.Path(), "--check " + book.string());
    EXPECT_EQ(check.code, 1) << Tail(check.out);
    const std::vector<std::string> checked = Lines(check.out);
    for (const Breakage& b : Rows()) {
        bool found = false;
        for (const std::string& l : checked) found = found || (l.rfind(b.where, 0) == 0 && l.find(b.says) != std::string::npos);
        EXPECT_TRUE(found) << b.what << ": no line beginning \"" << b.where << "\" says \"" << b.says << "\"\n"
                           << Tail(check.out);
    }

    // A coarse step keeps the read short under the sanitizers, as in the tour test.
    const Outcome tour = Execute(dir.Path(), "--headless --dt 0.1 --content " + book.string());
    EXPECT_EQ(tour.code, 0) << "the tour did not reach the credits\n" << Tail(tour.out);
    EXPECT_NE(tour.out.find("photographed into picturebook-tour/"), std::string::npos) << Tail(tour.out);
    EXPECT_TRUE(fs::exists(dir / "picturebook-tour"));
    for (const Breakage& b : Rows())
        EXPECT_NE(tour.out.find(b.playerSays), std::string::npos)
            << b.what << ": the player never said \"" << b.playerSays << "\"\n"
            << Tail(tour.out);
}

} // namespace
