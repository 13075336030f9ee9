#pragma once
// Where the reader is in the book: a thin strip of numbered cells along the
// bottom of the page, one a page of the reading mode's story in order, the
// page shown marked, the pages read apart from the pages to come. Shown on
// a long press or a swipe up from the bottom edge (BookGestures), hidden again
// after SHOWN_SECONDS, on a press outside it, or when a turn begins. A tap on
// a cell turns there, forwards or backwards, as any turn does; in
// read-and-play only a page already visited in this reading can be chosen,
// so that the map and the activities keep their order.
//
//   {"type": "PageStrip", "fields": {"m_Bar": "#page-strip-bar", "m_Cells": "#page-strip-cells",
//                                    "m_CellTemplate": "#page-strip-cell"}}
//
// The object carrying it is the strip's band (always active: it keeps count
// of the pages read); m_Bar, its shown part, holds m_Cells, where a copy of
// m_CellTemplate (an Image with a Button and a Text child) is made for each
// page and named "Strip_" and the page's name.
#include "book/TheBook.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Vec.h"
#include "scenes/PageGraph.h"
#include <vector>

namespace pb {

class RectTransform;

class PageStrip : public Behaviour {
public:
    using PAGE_ID = TheBook::PAGE_ID;
    static constexpr float SHOWN_SECONDS = 5.0f;
    static inline Ref<PageStrip> g_Inst;
    static void Reflect(TypeBuilder<PageStrip>& t);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;

    // Refused on the title page, while a page turns or waits for its page,
    // while input is blocked, and until the story has been read.
    bool Show();
    void Hide();
    bool IsShown() const;
    // The press began in the strip's band, or below it (the swipe up that opens it).
    bool IsAtBottomEdge(Vec2 screen) const;

    // The story of the book's mode, and what the strip says of each page.
    const std::vector<PAGE_ID>& Story() const;
    bool IsRead(PAGE_ID ePage) const;
    bool CanChoose(PAGE_ID ePage) const;
    // A tap on the page's cell.
    void Choose(PAGE_ID ePage);
    const PageGraph& Graph() const { return m_Graph; }

    // Authored.
    Ref<GameObject> m_Bar;
    Ref<RectTransform> m_Cells;
    Ref<GameObject> m_CellTemplate;
    Color m_ReadColour{0.44f, 0.71f, 0.32f, 1};   // the round buttons' green
    Color m_CurrentColour{1.0f, 0.62f, 0.26f, 1}; // the home button's orange
    Color m_ToComeColour{1.0f, 0.98f, 0.93f, 1};  // the paper's cream
    Color m_NumberColour{0.23f, 0.16f, 0.12f, 1};

private:
    void NoteArrivals();
    void Layout();
    bool IsBusy() const;

    // Runtime state.
    PageGraph m_Graph;
    std::vector<Ref<GameObject>> m_aCells; // by place in the story shown
    std::vector<bool> m_abRead;            // by PAGE_ID: come to in this reading
    PAGE_ID m_eLastPage = PAGE_ID::TITLE;
    TheBook::BOOK_MODE m_eLastMode = TheBook::BOOK_MODE::NUM_MODES;
    float m_fShownAt = 0;
};

} // namespace pb
