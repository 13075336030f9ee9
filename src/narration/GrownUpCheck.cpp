/*
 * Puts an addition question between a click on a link and the browser. AskToOpen remembers the
 * link's name, deals out the answers, shows the panel and turns the page's buttons off;
 * OnClickAnswer compares the pick and opens the address if it is right. Both ways out go through
 * Close, which also runs on enable and disable, so the link, the right answer and the borrowed
 * buttons are reset together.
 */
#include "narration/GrownUpCheck.h"
#include "platform/app/Application.h"
#include "platform/app/BookManifest.h"
#include "platform/data/Reflect.h"
#include "platform/math/Random.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include <algorithm>

namespace pb {
namespace {
// The two numbers added, each drawn from [MIN_TERM, MAX_TERM].
constexpr int MIN_TERM = 3, MAX_TERM = 9;
} // namespace

void GrownUpCheck::Reflect(TypeBuilder<GrownUpCheck>& t) {
    t.Describe("Before a link opens a web page, a grown-up answers a sum by picking one of three numbers")
        .Field("m_Panel", &GrownUpCheck::m_Panel, "The check's card and the dimmed page around it")
        .Field("m_QuestionText", &GrownUpCheck::m_QuestionText, "Where the sum is asked")
        .Field("m_aAnswerTexts", &GrownUpCheck::m_aAnswerTexts, "The three answers' labels")
        .Field("m_ProductSiteButton", &GrownUpCheck::m_ProductSiteButton, "The credits' link to the book's site")
        .Field("m_MakerSiteButton", &GrownUpCheck::m_MakerSiteButton, "The credits' link to its maker's site")
        .Field("m_aOffWhileAsking", &GrownUpCheck::m_aOffWhileAsking,
               "The page's own buttons, which take no click while the check asks")
        .Method("AskToOpen", &GrownUpCheck::AskToOpen, "Asks the sum before opening the book's link of that name")
        .Method("OnClickAnswer", &GrownUpCheck::OnClickAnswer, "An answer picked, by its place 0, 1 or 2")
        .Method("Close", &GrownUpCheck::Close, "Closes the check without opening anything");
}
PB_REGISTER_TYPE(GrownUpCheck)

void GrownUpCheck::Awake() { BindInstance(g_Inst, this); }

void GrownUpCheck::OnDestroy() { ReleaseInstance(g_Inst, this); }

void GrownUpCheck::OnEnable() {
    Close();
    // A refused address has no button rather than a dead one.
    if (GameObject* b = m_ProductSiteButton.Get()) b->SetActive(!BookManifest::Link("productSite").empty());
    if (GameObject* b = m_MakerSiteButton.Get()) b->SetActive(!BookManifest::Link("makerSite").empty());
}

void GrownUpCheck::OnDisable() { Close(); }

// Both conditions are needed: a panel that is showing without a link chosen does not count as
// asking, so OnClickAnswer ignores its clicks.
bool GrownUpCheck::IsAsking() const {
    const GameObject* panel = m_Panel.Get();
    return panel && panel->IsActiveSelf() && !m_sLink.empty();
}

void GrownUpCheck::AskToOpen(const std::string& sLink) {
    // Leaves before any state changes, so a link without an address neither shows the panel nor
    // turns buttons off.
    if (BookManifest::Link(sLink).empty()) return;
    m_sLink = sLink;
    // The upper bound is exclusive, hence the + 1. The sum lies between 6 and 18.
    const int a = Random::Range(MIN_TERM, MAX_TERM + 1), b = Random::Range(MIN_TERM, MAX_TERM + 1);
    const int sum = a + b;
    // The sum, one less or more and one further off, in a random order.
    const int near = Random::Range(0, 2) == 0 ? -1 : 1;
    // Keeps the three answers distinct. For a sum of 12 and near = -1, far is -2 or 1, giving 12,
    // 11 and 10, or 12, 11 and 13.
    const int far = Random::Range(0, 2) == 0 ? 2 * near : -near;
    std::array<int, NUM_ANSWERS> answers{sum, sum + near, sum + far};
    // Shuffles from the back: each place swaps with a random one at or before it, itself included.
    for (int i = NUM_ANSWERS - 1; i > 0; --i) std::swap(answers[static_cast<size_t>(i)], answers[static_cast<size_t>(Random::Range(0, i + 1))]);
    m_aAnswers = answers;
    // Looked up after the shuffle, since the place is what the answer buttons pass in. The sum
    // occurs once, so the match is unambiguous.
    m_iRightAnswer = static_cast<int>(std::find(answers.begin(), answers.end(), sum) - answers.begin());
    if (Text* q = m_QuestionText.Get()) q->SetText("What is " + std::to_string(a) + " + " + std::to_string(b) + "?");
    for (size_t i = 0; i < m_aAnswerTexts.size(); ++i)
        if (Text* label = m_aAnswerTexts[i].Get()) label->SetText(std::to_string(m_aAnswers[i]));
    if (GameObject* panel = m_Panel.Get()) panel->SetActive(true);
    // Only buttons that were on are turned off and recorded. One that was already off is left out,
    // so Close does not switch it on by mistake.
    for (const Ref<Button>& ref : m_aOffWhileAsking)
        if (Button* b = ref.Get(); b && b->IsInteractable()) {
            b->SetInteractable(false);
            m_aTurnedOff.push_back(ref);
        }
}

void GrownUpCheck::OnClickAnswer(int iAnswer) {
    if (!IsAsking()) return;
    // The address is fetched before Close, which clears m_sLink. A wrong pick leaves it empty and
    // just closes the check.
    const std::string url = iAnswer == m_iRightAnswer ? BookManifest::Link(m_sLink) : std::string();
    Close();
    if (!url.empty()) Application::OpenURL(url);
}

void GrownUpCheck::Close() {
    m_sLink.clear();
    // Matches none of the places 0, 1 and 2.
    m_iRightAnswer = -1;
    if (GameObject* panel = m_Panel.Get()) panel->SetActive(false);
    for (const Ref<Button>& ref : m_aTurnedOff)
        if (Button* b = ref.Get()) b->SetInteractable(true);
    m_aTurnedOff.clear();
}

} // namespace pb
