#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include <array>
#include <memory>
#include <vector>

namespace pb {

class Sprite;
class Transform;
class UIImage;

// The map where the story branches: the hero at the last place he went to,
// the people and buttons of the places still to visit, the places visited
// greyed out, and one of several narrations in turn at each showing. Lives in
// the main scene with the map canvas, so the turn of the narrations carries
// over from visit to visit.
class Map : public Behaviour {
public:
    static constexpr int NUM_TOBBIN_LOCATIONS = 4;

    static inline Ref<Map> g_Inst;
    static void Reflect(TypeBuilder<Map>& t);
    void Awake() override;
    void OnDestroy() override;

    void InitPage();
    void PositionTobbin();
    void StartPageAfterPageTurn();
    void UnloadPage();

    // Authored.
    std::array<Ref<Transform>, NUM_TOBBIN_LOCATIONS> m_TobbinLocations;
    Ref<GameObject> m_TobbinSprite;
    Ref<GameObject> m_FarmerSprite;
    Ref<GameObject> m_SheepSprite;
    Ref<GameObject> m_FloristSprite;
    Ref<GameObject> m_ShopKeeperSprite;
    Ref<UIImage> m_FlowerStallImage;
    Ref<UIImage> m_ShopImage;
    std::shared_ptr<Sprite> m_FlowerStallImageNormal;
    std::shared_ptr<Sprite> m_FlowerStallImageGrey;
    std::shared_ptr<Sprite> m_ShopImageNormal;
    std::shared_ptr<Sprite> m_ShopImageGrey;
    Ref<GameObject> m_FarmButton;
    Ref<GameObject> m_FloristButton;
    Ref<GameObject> m_ShopButton;
    std::vector<AudioClipRef> m_aMultipleNarration;

    // Runtime state.
    // Next in turn, for the elements (words on) and the clips (words off) alike.
    int m_iNextMultipleNarraionSound = 0;
};

} // namespace pb
