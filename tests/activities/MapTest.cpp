// The map in a small book: what it shows for the places visited, where the
// hero stands, the start-over once all three are done, and the narrations in
// turn with the words on or off.
#include "SearchMapBook.h"

namespace pb {
namespace {

using test::PID;
using MapTest = test::SearchMapBook;

struct Look {
    bool farm, florist, shop; // the place's people and button shown
    const char* stall;        // the flower stall's and the shop's pictures
    const char* shopPicture;
    const char* mark;         // where the hero stands
    const char* reading;      // the narration element set for this visit
    const char* clip;         // and its clip, heard after the turn
};

class MapLookTest : public test::SearchMapBook {
protected:
    void ExpectLook(const Look& l) {
        EXPECT_EQ(Shown("Farmer"), l.farm);
        EXPECT_EQ(Shown("Sheep"), l.farm);
        EXPECT_EQ(Shown("FarmButton"), l.farm);
        EXPECT_EQ(Shown("Florist"), l.florist);
        EXPECT_EQ(Shown("FloristButton"), l.florist);
        EXPECT_EQ(Shown("ShopKeeper"), l.shop);
        EXPECT_EQ(Shown("ShopButton"), l.shop);
        EXPECT_EQ(SpriteOf("FlowerStall"), l.stall);
        EXPECT_EQ(SpriteOf("Shop"), l.shopPicture);
        const Vec3 hero = Object("Tobbin")->GetTransform().Position(), mark = Object(l.mark)->GetTransform().Position();
        EXPECT_NEAR(hero.x, mark.x, 1e-4f) << l.mark;
        EXPECT_NEAR(hero.y, mark.y, 1e-4f) << l.mark;
        EXPECT_EQ(Reading(), l.reading);
        EXPECT_TRUE(UntilPlaying(Clip(l.clip), 12)) << "the element's clip is spoken after the turn";
        EXPECT_EQ(MyCanvas::g_Inst->m_MapScreenBackgroudImage->GetSprite(), book->GetPage(MAP)->m_PageImage);
    }
};

// A whole morning: the map first, then after each place, until the third
// place leads on to the frustration page; paging back to the map from there
// starts the day over, and the fourth showing speaks the first narration.
TEST_F(MapLookTest, EachShowingHidesThePlacesDoneAndMovesTheHero) {
    book->m_eMode = TheBook::BOOK_MODE::READ_AND_PLAY;
    TurnTo(MAP);
    {
        SCOPED_TRACE("first visit");
        ExpectLook({true, true, true, "stall", "shop", "MarkHome", "Map1", "map_1"});
        EXPECT_EQ(map->m_iNextMultipleNarraionSound, 1);
    }
    TurnTo(FARM);
    TurnTo(MAP);
    {
        SCOPED_TRACE("after the farm");
        ExpectLook({false, true, true, "stall", "shop", "MarkFarm", "Map2", "map_2"});
    }
    TurnTo(FLORIST);
    TurnTo(MAP);
    {
        SCOPED_TRACE("after the farm and the florist");
        ExpectLook({false, false, true, "stall_grey", "shop", "MarkFlorist", "Map3", "map_3"});
        EXPECT_EQ(map->m_iNextMultipleNarraionSound, 0);
    }
    TurnTo(SHOP);
    EXPECT_EQ(book->GetCurrPage()->GetNextPageID(), HOME);
    TurnTo(HOME);
    TurnTo(MAP, false);
    {
        SCOPED_TRACE("reached with all three visited");
        ExpectLook({true, true, true, "stall", "shop", "MarkHome", "Map1", "map_1"});
        EXPECT_FALSE(book->HaveVisited(TheBook::MAP_LOCATIONS::SHOP));
        EXPECT_EQ(book->m_eTobbinLocationOnMap, TheBook::TOBBIN_LOCATION_ON_MAP::HOME);
        EXPECT_EQ(map->m_iNextMultipleNarraionSound, 1) << "the turn of the narrations is not reset";
    }
}

// The shop alone: its keeper and button go and the shop is grey; the hero
// stands at the shop.
TEST_F(MapLookTest, AfterTheShopAloneTheShopIsGrey) {
    book->m_eMode = TheBook::BOOK_MODE::READ_AND_PLAY;
    TurnTo(SHOP);
    TurnTo(MAP);
    ExpectLook({true, true, false, "stall", "shop_grey", "MarkShop", "Map1", "map_1"});
}

// The words switched off between showings: the clip at the same place in the
// turn is played after the page turn, and no element is set for it; switched
// on again, the turn goes on with the elements.
TEST_F(MapTest, SwitchingTheWordsOffBetweenVisitsPlaysTheClipInTurn) {
    book->m_eMode = TheBook::BOOK_MODE::READ_AND_PLAY;
    TurnTo(MAP);
    EXPECT_EQ(Reading(), "Map1");
    TurnTo(FARM);
    book->m_bWantText = false;
    TurnTo(MAP);
    EXPECT_EQ(PlayingClip(), Clip("map_2")) << "not the page's own clip";
    EXPECT_NE(Reading(), "Map2") << "no element set with the words off";
    EXPECT_EQ(map->m_iNextMultipleNarraionSound, 2);
    TurnTo(FLORIST);
    book->m_bWantText = true;
    TurnTo(MAP);
    EXPECT_EQ(Reading(), "Map3");
    EXPECT_TRUE(UntilPlaying(Clip("map_3"), 12));
    EXPECT_EQ(map->m_iNextMultipleNarraionSound, 0);
}

// A turn beyond the narrations (or no narrations at all) speaks nothing and
// leaves the turn where it is, in both forms.
TEST_F(MapTest, ATurnBeyondTheNarrationsSpeaksNothing) {
    book->m_eMode = TheBook::BOOK_MODE::READ_AND_PLAY;
    for (bool words : {true, false}) {
        SCOPED_TRACE(words ? "words on" : "words off");
        book->m_bWantText = words;
        map->m_iNextMultipleNarraionSound = 3;
        TurnTo(MAP);
        Frames(12);
        EXPECT_FALSE(Playing()) << PlayingClip();
        EXPECT_EQ(map->m_iNextMultipleNarraionSound, 3);
        TurnTo(FARM);
    }
    map->m_aMultipleNarration.clear();
    map->m_iNextMultipleNarraionSound = 0;
    book->m_bWantText = false;
    TurnTo(MAP);
    Frames(12);
    EXPECT_FALSE(Playing()) << PlayingClip();
    EXPECT_EQ(map->m_iNextMultipleNarraionSound, 0);
}

// Leaving the map: once its scene has gone, the map's background shows nothing.
TEST_F(MapTest, TheBackgroundGoesWithThePage) {
    book->m_eMode = TheBook::BOOK_MODE::READ_AND_PLAY;
    TurnTo(MAP);
    EXPECT_NE(MyCanvas::g_Inst->m_MapScreenBackgroudImage->GetSprite(), nullptr);
    TurnTo(FARM);
    for (int i = 0; i < 60 && SceneLoaded("P_MAP"); ++i) Frames(1);
    EXPECT_FALSE(MapPageFns::g_Inst);
    EXPECT_EQ(MyCanvas::g_Inst->m_MapScreenBackgroudImage->GetSprite(), nullptr);
}

} // namespace
} // namespace pb
