#pragma once
// What stands between a child and a web page: before the credits open a link
// in the browser, a grown-up answers a sum by picking one of three numbers.
// A young child can neither read the question nor work it out, and a wrong
// pick or a tap anywhere else closes the check (the scene binds the back
// button, the card and the dimmed page around it to Close), so tapping about
// does not get through: a new sum, with the answers elsewhere, each time.
// While it asks, only its own buttons answer: the page's round buttons (drawn
// above the dimmed page) take no click, key or swipe, and the back key closes
// the check (BookKeys).
//
//   // a credits link's click, through TheBook:
//   GrownUpCheck::g_Inst->AskToOpen("productSite");
//   // the answer buttons' clicks, bound with the argument 0, 1 or 2:
//   check->OnClickAnswer(1);   // the right one opens the book's productSite
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include <array>
#include <string>
#include <vector>

namespace pb {

class Button;
class Text;

class GrownUpCheck : public Behaviour {
public:
    static constexpr int NUM_ANSWERS = 3;
    static inline Ref<GrownUpCheck> g_Inst;
    static void Reflect(TypeBuilder<GrownUpCheck>& t);
    void Awake() override;
    void OnDestroy() override;
    // Every time the credits are shown: the check closed, and the link
    // buttons shown only for the addresses the book may open.
    void OnEnable() override;
    // Leaving the credits closes the check and gives the page's buttons back.
    void OnDisable() override;

    // Asks the sum for the book's link setting `sLink`; nothing when the book
    // has no address there that may be opened.
    void AskToOpen(const std::string& sLink);
    void OnClickAnswer(int iAnswer);
    void Close();
    bool IsAsking() const;
    int RightAnswer() const { return m_iRightAnswer; }
    const std::array<int, NUM_ANSWERS>& Answers() const { return m_aAnswers; }
    const std::string& Link() const { return m_sLink; }

    // Authored.
    Ref<GameObject> m_Panel;
    Ref<Text> m_QuestionText;
    std::array<Ref<Text>, NUM_ANSWERS> m_aAnswerTexts;
    Ref<GameObject> m_ProductSiteButton;
    Ref<GameObject> m_MakerSiteButton;
    std::vector<Ref<Button>> m_aOffWhileAsking;

private:
    // Runtime state.
    // The buttons of m_aOffWhileAsking this check turned off, to turn on again.
    std::vector<Ref<Button>> m_aTurnedOff;
    std::string m_sLink;
    int m_iRightAnswer = -1;
    std::array<int, NUM_ANSWERS> m_aAnswers{};
};

} // namespace pb
