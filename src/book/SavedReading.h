#pragma once
// What the book remembers between runs, and the text it is kept as (JSON):
//
//   {"version": 1, "words": true, "voice": false, "readingSpeed": 85, "textSize": "LARGE",
//    "position": {"page": "SHOP_1", "mode": "READ_AND_PLAY",
//                 "visited": {"FARM": true, "FLORIST": false, "SHOP": false},
//                 "heroOnMap": "FARM"}}
//
// Names are spelled as the state dump spells them. "position" is the page a
// reading was left on, with what the pages after it depend on; it is absent
// when there is none (the book not begun, or read to its end). Reading never
// fails: what cannot be read keeps its default (a position is read whole or
// not at all), and each problem is added with its place:
//
//   ContentErrors problems;
//   SavedReading r = SavedReading::FromText(text, "settings.json", problems);
#include "book/TheBook.h"
#include "narration/TextBoxLayout.h"
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pb {

class ContentErrors;

struct SavedReading {
    static constexpr int VERSION = 1;
    struct Position {
        TheBook::PAGE_ID page = TheBook::PAGE_ID{1}; // the page after the title
        TheBook::BOOK_MODE mode = TheBook::BOOK_MODE::READ_ONLY;
        std::array<bool, 3> visited{};
        TheBook::TOBBIN_LOCATION_ON_MAP heroOnMap = TheBook::TOBBIN_LOCATION_ON_MAP::HOME;
        bool operator==(const Position&) const = default;
    };
    bool wantText = true;
    bool wantVoice = true;
    int readingSpeed = 100; // percent, one of ReadingSpeed::CHOICES
    TextBoxLayout::TEXT_SIZE textSize = TextBoxLayout::TEXT_SIZE::NORMAL;
    std::optional<Position> position;
    bool operator==(const SavedReading&) const = default;

    std::string ToText() const;
    static SavedReading FromText(std::string_view text, const std::string& file, ContentErrors& problems);
    // A page a reading can be left on and gone on from later: any page of
    // the book's list but the first (the title) and the last (which ends it).
    static bool IsPlaceToGoOnFrom(TheBook::PAGE_ID page);
};

} // namespace pb
