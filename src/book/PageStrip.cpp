/*
 * Tracks which pages were reached in this reading and offers the story's pages as cells to jump
 * to. Update records arrivals on every frame, shown or not, and closes the strip when it times
 * out, a turn starts or a press lands elsewhere. Show builds and colours the cells from the story
 * in m_Graph and the read flags, and a tapped cell goes through Choose, which asks TheBook for the
 * turn. Start must have read the graph before there is a story to show.
 */
#include "book/PageStrip.h"
#include "book/MyCanvas.h"
#include "book/Page.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RectTransformUtility.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "scenes/PageList.h"
#include <algorithm>

namespace pb {
namespace {
// A cell's share of its place along the strip, and the page shown's cell against the others.
constexpr float CELL_FILL = 0.84f;
// The grown cell still fits its place along the strip: 0.84 * 1.18 is about 0.99 of the pitch, so
// it does not overlap its neighbours.
constexpr float CURRENT_GROWTH = 1.18f;
constexpr float NUMBER_SIZE = 0.52f; // of the cell
} // namespace

void PageStrip::Reflect(TypeBuilder<PageStrip>& t) {
    t.Describe("Where the reader is: a strip of the mode's pages along the bottom, opened by a long press")
        .Field("m_Bar", &PageStrip::m_Bar, "The strip's shown part")
        .Field("m_Cells", &PageStrip::m_Cells, "Where a cell is made for each page")
        .Field("m_CellTemplate", &PageStrip::m_CellTemplate, "A page's cell: an Image with a Button and a Text")
        .Field("m_ReadColour", &PageStrip::m_ReadColour, "A page already read")
        .Field("m_CurrentColour", &PageStrip::m_CurrentColour, "The page shown")
        .Field("m_ToComeColour", &PageStrip::m_ToComeColour, "A page still to come")
        .Field("m_NumberColour", &PageStrip::m_NumberColour, "The pages' numbers");
}
PB_REGISTER_TYPE(PageStrip)

void PageStrip::Awake() {
    BindInstance(g_Inst, this);
    Hide();
}

void PageStrip::Start() { m_Graph.Read(this); }

void PageStrip::OnDestroy() { ReleaseInstance(g_Inst, this); }

bool PageStrip::IsShown() const {
    const GameObject* bar = m_Bar.Get();
    return bar && bar->IsActiveSelf();
}

const std::vector<PageStrip::PAGE_ID>& PageStrip::Story() const {
    const TheBook* book = TheBook::g_Inst.Get();
    return m_Graph.Story(book ? book->m_eMode : TheBook::BOOK_MODE::READ_ONLY);
}

// The size test covers calls made before the first NoteArrivals, when m_abRead is still empty.
bool PageStrip::IsRead(PAGE_ID ePage) const {
    const size_t i = static_cast<size_t>(ePage);
    return PageList::IsPage(ePage) && i < m_abRead.size() && m_abRead[i];
}

// The page must belong to the current mode's story. Read-only then allows any of its pages,
// read-and-play only those already reached.
bool PageStrip::CanChoose(PAGE_ID ePage) const {
    const TheBook* book = TheBook::g_Inst.Get();
    const std::vector<PAGE_ID>& story = Story();
    if (!book || std::find(story.begin(), story.end(), ePage) == story.end()) return false;
    return book->IsReadOnly() || IsRead(ePage);
}

// A missing book counts as busy. Show and Update rely on this: they use the book without a check
// of their own, so IsBusy has to stay ahead of those uses.
bool PageStrip::IsBusy() const {
    const TheBook* book = TheBook::g_Inst.Get();
    if (!book || book->IsTurningPage() || book->m_eTurningState != TheBook::TURNING_STATE::IDLE ||
        book->m_bTurningForward || book->m_bTurningBackward)
        return true;
    const MyCanvas* canvas = MyCanvas::g_Inst.Get();
    return canvas && canvas->IsInputBlocked();
}

bool PageStrip::Show() {
    const TheBook* book = TheBook::g_Inst.Get();
    GameObject* bar = m_Bar.Get();
    if (!bar || IsBusy() || Story().empty() || book->GetCurrPage() == book->m_TitlePage.Get()) return false;
    bar->SetActive(true);
    // Cells are coloured and enabled only here, once per showing; a turn closes the strip before
    // they could go stale.
    Layout();
    m_fShownAt = Time::GetTime();
    return true;
}

void PageStrip::Hide() {
    if (GameObject* bar = m_Bar.Get()) bar->SetActive(false);
}

// Only the height is compared, so a press left or right of the band counts too.
bool PageStrip::IsAtBottomEdge(Vec2 screen) const {
    const RectTransform* band = GetComponent<RectTransform>();
    if (!band) return false;
    band->Sync();
    Vec3 corners[4];
    band->GetWorldCorners(corners);
    // A screen overlay: its world is the screen's pixels.
    return screen.y <= RectTransformUtility::WorldToScreenPoint(nullptr, corners[1]).y;
}

// Conditions are tested again because they may have changed since the cells were laid out. A tap
// on the page already shown just closes the strip.
void PageStrip::Choose(PAGE_ID ePage) {
    TheBook* book = TheBook::g_Inst.Get();
    if (!book || IsBusy() || !CanChoose(ePage)) return;
    Hide();
    const Page* current = book->GetCurrPage();
    const PAGE_ID from = current ? current->m_ThisPageID : PAGE_ID::TITLE;
    if (ePage == from) return;
    const std::vector<PAGE_ID>& story = Story();
    // A page outside the story gets the place story.size(), past every cell, so a jump from such a
    // page turns backwards. From place 2 to place 5 turns forwards.
    const auto place = [&](PAGE_ID p) { return std::find(story.begin(), story.end(), p) - story.begin(); };
    book->RequestTurnToPage(ePage, place(ePage) > place(from));
}

void PageStrip::NoteArrivals() {
    const TheBook* book = TheBook::g_Inst.Get();
    if (!book) return;
    const size_t count = static_cast<size_t>(PageList::Count());
    if (m_abRead.size() != count) m_abRead.assign(count, false);
    const Page* current = book->GetCurrPage();
    const PAGE_ID page = current ? current->m_ThisPageID : PAGE_ID::TITLE;
    // A reading begins again with a start button (a mode chosen, the first
    // page from the title); going on from where a reading was left keeps it.
    const bool restarted = page != m_eLastPage && m_eLastPage == PAGE_ID::TITLE && page == book->m_FirstPage;
    // m_eLastMode starts as NUM_MODES, so the first call clears too. Clearing comes before the
    // current page is marked below, or the page just reached would be lost.
    if (book->m_eMode != m_eLastMode || restarted) std::fill(m_abRead.begin(), m_abRead.end(), false);
    m_eLastMode = book->m_eMode;
    m_eLastPage = page;
    if (PageList::IsPage(page) && page != PAGE_ID::TITLE) m_abRead[static_cast<size_t>(page)] = true;
}

void PageStrip::Update() {
    NoteArrivals();
    if (!IsShown()) return;
    const TheBook* book = TheBook::g_Inst.Get();
    if (IsBusy() || book->GetCurrPage() == book->m_TitlePage.Get() || Time::GetTime() - m_fShownAt > SHOWN_SECONDS) {
        Hide();
        return;
    }
    if (!Input::GetMouseButtonDown(0)) return;
    // A press on the strip keeps it up a while longer; anywhere else it goes.
    const GameObject* pressed = EventSystem::PointerState(PointerEventData::InputButton::Left).rawPointerPress.Get();
    // Walks up the parents, since the press may land on a cell or its number rather than on the
    // bar itself.
    for (const Transform* t = pressed ? &pressed->GetTransform() : nullptr; t; t = t->Parent())
        if (t->GetGameObject() == m_Bar.Get()) {
            m_fShownAt = Time::GetTime();
            return;
        }
    Hide();
}

void PageStrip::Layout() {
    const TheBook* book = TheBook::g_Inst.Get();
    RectTransform* area = m_Cells.Get();
    const GameObject* tmpl = m_CellTemplate.Get();
    if (!book || !area || !tmpl) return;
    const std::vector<PAGE_ID>& story = Story();
    // The cells of the mode's story, made again when the mode changed.
    bool same = m_aCells.size() == story.size();
    // Cells are matched by name and order, so a changed story or a destroyed cell leads to a full
    // rebuild; otherwise they are reused.
    for (size_t i = 0; same && i < story.size(); ++i)
        same = m_aCells[i] && m_aCells[i]->Name() == "Strip_" + PageList::Name(story[i]);
    if (!same) {
        for (Ref<GameObject>& c : m_aCells)
            if (GameObject* go = c.Get()) {
                // Hidden first, so that the old cell is out of sight whenever the destruction
                // takes effect.
                go->SetActive(false);
                Destroy(go);
            }
        m_aCells.clear();
        for (PAGE_ID page : story) {
            GameObject* cell = GameObject::Instantiate(*tmpl, &area->GetTransform());
            cell->SetName("Strip_" + PageList::Name(page));
            cell->SetActive(true);
            // The listener captures the page by value, because the loop variable is gone by the
            // time the cell is tapped.
            if (Button* b = cell->GetComponent<Button>())
                b->OnClick().AddListener(this, [this, page](const void*) { Choose(page); });
            m_aCells.push_back(cell);
        }
    }
    area->Sync();
    const Rect r = area->GetRect();
    // Each page gets an equal share of the width. With 1200 units and 20 pages the pitch is 60, a
    // cell is at most 50.4 wide, and the centres run from 30 to 1170. An empty story would
    // otherwise divide by zero.
    const float pitch = story.empty() ? 0.0f : r.width / static_cast<float>(story.size());
    const float side = std::min(r.height, pitch * CELL_FILL);
    const Page* current = book->GetCurrPage();
    for (size_t i = 0; i < story.size(); ++i) {
        GameObject* cell = m_aCells[i].Get();
        RectTransform* rt = cell ? cell->GetComponent<RectTransform>() : nullptr;
        if (!rt) continue;
        const PAGE_ID page = story[i];
        const bool here = current && current->m_ThisPageID == page;
        const float s = here ? side * CURRENT_GROWTH : side;
        rt->SetAnchors({0, 0.5f});
        rt->SetPivot({0.5f, 0.5f});
        rt->SetAnchoredPosition({(static_cast<float>(i) + 0.5f) * pitch, 0});
        rt->SetSizeDelta({s, s});
        if (UIImage* img = cell->GetComponent<UIImage>())
            img->SetColor(here ? m_CurrentColour : IsRead(page) ? m_ReadColour : m_ToComeColour);
        if (Button* b = cell->GetComponent<Button>()) b->SetInteractable(CanChoose(page));
        if (Text* number = cell->GetComponentInChildren<Text>()) {
            // The number is the page's place in this mode's story counted from 1, not its PAGE_ID,
            // so it can differ between modes.
            number->SetText(std::to_string(i + 1));
            number->SetFontSize(s * NUMBER_SIZE);
            number->SetColor(here || IsRead(page) ? Color::White() : m_NumberColour);
        }
    }
}

} // namespace pb
