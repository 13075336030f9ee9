#include "book/ReadingMemory.h"
#include "book/Page.h"
#include "book/TheBook.h"
#include "narration/ReadingSpeed.h"
#include "narration/TextBoxLayout.h"
#include "platform/app/UserSettings.h"
#include "platform/data/ContentErrors.h"
#include "platform/data/Reflect.h"

namespace pb {

void ReadingMemory::Reflect(TypeBuilder<ReadingMemory>& t) {
    t.Describe("Keeps the reading position between runs and offers to go on from it")
        .Field("m_ContinueButton", &ReadingMemory::m_ContinueButton,
               "The title page's button that goes on with the kept reading")
        .Field("m_TextBoxLayout", &ReadingMemory::m_TextBoxLayout,
               "The text box's layout, whose words' size is kept between runs")
        .Method("ContinueReading", &ReadingMemory::ContinueReading, "Goes on from the kept reading position");
}
PB_REGISTER_TYPE(ReadingMemory)

void ReadingMemory::Awake() {
    BindInstance(g_Inst, this);
    std::string text;
    if (UserSettings::Load(text)) {
        ContentErrors problems;
        m_Saved = SavedReading::FromText(text, UserSettings::LoadedFrom(), problems);
        const bool bEarlier = UserSettings::IsLoadedFromEarlier();
        for (const ContentError& p : problems.List()) {
            // The file every book shared before each had its own may hold
            // another book's place: no fault of this book's, nothing to tell.
            if (bEarlier && p.place.rfind("/position", 0) == 0) continue;
            UserSettings::Warn(p.ToString() + "; the rest of the settings are kept");
            break;
        }
        // Taken over once: from now on the book reads its own.
        if (bEarlier) UserSettings::Save(m_Saved.ToText());
    }
    // Before the book's first frame, which places the title's buttons and
    // starts its narration by these two.
    if (TheBook* book = GetComponent<TheBook>()) {
        book->m_bWantText = m_Saved.wantText;
        book->m_bWantVoice = m_Saved.wantVoice;
    }
    // A build that cannot read slower keeps 100 % (and the choice saved).
    if (ReadingSpeed* speed = GetComponent<ReadingSpeed>()) speed->SetPercent(m_Saved.readingSpeed);
    if (TextBoxLayout* layout = m_TextBoxLayout.Get()) layout->SetSize(m_Saved.textSize);
    if (GameObject* b = m_ContinueButton.Get()) b->SetActive(CanContinue());
}

void ReadingMemory::OnDestroy() { ReleaseInstance(g_Inst, this); }

SavedReading ReadingMemory::Now(const TheBook& book) const {
    SavedReading now = m_Saved;
    now.wantText = book.m_bWantText;
    now.wantVoice = book.m_bWantVoice;
    if (const ReadingSpeed* speed = GetComponent<ReadingSpeed>(); speed && ReadingSpeed::IsOffered())
        now.readingSpeed = speed->Percent();
    if (const TextBoxLayout* layout = m_TextBoxLayout.Get()) now.textSize = layout->Size();
    // The position is taken only at rest, when a turn has finished its visits.
    const bool atRest = book.m_eTurningState == TheBook::TURNING_STATE::IDLE && !book.m_bTurningForward &&
                        !book.m_bTurningBackward && !book.IsTurningPage();
    const Page* page = book.GetCurrPage();
    if (!atRest || !page) return now;
    const TheBook::PAGE_ID id = page->m_ThisPageID;
    if (SavedReading::IsPlaceToGoOnFrom(id)) {
        now.position = SavedReading::Position{id, book.m_eMode, book.m_abHaveVisited, book.m_eTobbinLocationOnMap};
    } else if (id != TheBook::PAGE_ID::TITLE) {
        now.position.reset(); // read to the end: the next reading starts again
    }
    // Back on the title, the reading left is kept, to go on with.
    return now;
}

void ReadingMemory::LateUpdate() {
    const TheBook* book = GetComponent<TheBook>();
    if (!book) return;
    const SavedReading now = Now(*book);
    if (now != m_Saved) {
        m_Saved = now;
        UserSettings::Save(m_Saved.ToText());
    }
    if (GameObject* b = m_ContinueButton.Get(); b && b->IsActiveSelf() != CanContinue()) b->SetActive(CanContinue());
}

void ReadingMemory::ContinueReading() {
    TheBook* book = GetComponent<TheBook>();
    if (!book || book->IsTurningPage() || !m_Saved.position) return;
    const SavedReading::Position& p = *m_Saved.position;
    book->m_eMode = p.mode;
    book->m_abHaveVisited = p.visited;
    book->m_eTobbinLocationOnMap = p.heroOnMap;
    book->RequestTurnToPage(p.page, true);
}

} // namespace pb
