#pragma once
// Keeps the reading between runs: the words and voice switches, the reading
// speed (a ReadingSpeed on the same object) and the words' size, and the page
// the book was left on with its mode and the map places visited. Put it on
// the book's object, with the title page's button that goes on from there:
//
//   {"type": "ReadingMemory", "fields": {"m_ContinueButton": "#continue"}}
//
// The switches are the book's before its first frame. The button is shown
// while a reading was left mid-way (starting again with the start buttons
// stays the default); it turns to that page in that mode, with the places
// visited as they were. Whatever changes is handed to UserSettings at once,
// which writes it away from the frame loop, in this book's own document. A
// damaged settings file gives the defaults and one warning.
#include "book/SavedReading.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace pb {

class TheBook;
class TextBoxLayout;

class ReadingMemory : public Behaviour {
public:
    static inline Ref<ReadingMemory> g_Inst;
    static void Reflect(TypeBuilder<ReadingMemory>& t);
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The continue button; nothing while the book turns or when there is no
    // reading to go on with.
    void ContinueReading();
    bool CanContinue() const { return m_Saved.position.has_value(); }
    const SavedReading& Saved() const { return m_Saved; }

    // Authored.
    Ref<GameObject> m_ContinueButton;
    Ref<TextBoxLayout> m_TextBoxLayout; // the text box's, for the words' size

private:
    // What the book would remember now.
    SavedReading Now(const TheBook& book) const;

    // Runtime state.
    SavedReading m_Saved;
};

} // namespace pb
