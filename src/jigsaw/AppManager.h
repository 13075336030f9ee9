#pragma once
#include "platform/core/Behaviour.h"

namespace pb {

class TheBook;

// Switches the app between its two screens, the book and the jigsaw, and
// sets the app's frame rate.
class AppManager : public Behaviour {
public:
    static constexpr int TARGET_FRAME_RATE = 30;
    static inline Ref<AppManager> g_Inst;
    static void Reflect(TypeBuilder<AppManager>& t);
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    Ref<GameObject> m_TheBookContainer;
    Ref<GameObject> m_JigsawContainer;
    Ref<TheBook> m_TheBook;
};

} // namespace pb
