#pragma once
#include "platform/core/Behaviour.h"
#include <memory>

namespace pb {

class Sprite;
class UIImage;

// The set of page canvases, the input blocker and the backgrounds of the
// activity screens.
class MyCanvas : public Behaviour {
public:
    static inline Ref<MyCanvas> g_Inst;
    static void Reflect(TypeBuilder<MyCanvas>& t);
    void Awake() override;
    void OnDestroy() override;

    void HideAll();
    void DisableInput();
    void EnableInput();
    bool IsInputBlocked() const;
    void SetDressUpScreenBackground(std::shared_ptr<Sprite> xSprite);
    void SetSearchScreenBackground(std::shared_ptr<Sprite> xSprite);
    void SetMapScreenBackground(std::shared_ptr<Sprite> xSprite);

    // Authored.
    Ref<GameObject> m_BasicImage, m_MainMenu, m_Credits, m_Map, m_SearchScreen, m_DressUpScreen,
        m_WardrobeBedShedScreen;
    Ref<GameObject> m_InputBlocker;
    Ref<UIImage> m_DressUpScreenBackgroudImage, m_SearchScreenBackgroudImage, m_MapScreenBackgroudImage;
};

} // namespace pb
