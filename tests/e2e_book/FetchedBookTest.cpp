// The real book fetched the way the browser build fetches it: a page whose
// download fails every try is asked for again, and the turn happens once the
// page arrives.
#include "support/BookDriver.h"
#include "support/FakeContentServer.h"

namespace pb::test {
namespace {

using PID = TheBook::PAGE_ID;
using Outcome = FakeContentServer::Outcome;

TEST(FetchedBookTest, APageWhoseDownloadFailedIsAskedForAgainAndTheBookTurnsToIt) {
    BookDriver d;
    ASSERT_TRUE(d.started());
    FakeContentServer server(false);
    // More failures than one fetch has tries (four): the first load fails.
    server.Script("scenes/Page_Bed.json", std::vector<Outcome>(6, Outcome::Fail));
    server.Install();
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PID::TITLE) && d.Book()->m_TitlePage; }, 60));
    ASSERT_TRUE(d.Click("ReadOnlyButton"));
    ASSERT_TRUE(d.RunUntil([&] { return d.AtRestOn(PageId("BED")); }, 300)) << "on " << PageName(d.PageId());
    EXPECT_EQ(server.Requests("scenes/Page_Bed.json"), 7);
    bool reported = false;
    for (auto& l : Debug::Lines())
        reported = reported || (l.level == Debug::Level::Error &&
                                l.text.find("cannot download \"scenes/Page_Bed.json\"") != std::string::npos);
    EXPECT_TRUE(reported);
}

} // namespace
} // namespace pb::test
