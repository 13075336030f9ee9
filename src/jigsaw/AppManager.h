#pragma once
#include "platform/core/Behaviour.h"

namespace pb {

class Camera;
class PuzzleGenerator_Runtime;
class SpriteRenderer;
class TheBook;

// Switches the app between its two screens, the book and the jigsaw (exactly
// one of their containers is active), and sets the app's frame rate.
class AppManager : public Behaviour {
public:
    static constexpr int TARGET_FRAME_RATE = 30;
    static inline Ref<AppManager> g_Inst;
    static void Reflect(TypeBuilder<AppManager>& t);
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The jigsaw button: a new puzzle cut from the current page's picture,
    // only while the book is at rest.
    void StartJigsaw();
    // The jigsaw screen's leave button: back to the book, on the same page.
    void ExitJigsaw();

    // Authored.
    Ref<GameObject> m_TheBookContainer;
    Ref<GameObject> m_JigsawContainer;
    Ref<Camera> m_JigsawCamera;
    Ref<SpriteRenderer> m_JigsawBackgroundRenderer;

    // Runtime state.
    Ref<TheBook> m_TheBook;
    Ref<PuzzleGenerator_Runtime> m_PuzzleGeneratorRuntime;
};

} // namespace pb
