#pragma once
#include "platform/core/Behaviour.h"
#include <cstdint>

namespace pb {

class Camera;

// Fits the main camera above the book so that the book's 16:9 area fills the
// screen, letterboxed on other shapes; again whenever the screen changes size.
class SetupCamera : public Behaviour {
public:
    static constexpr float CAMERA_HEIGHT = 10.0f;
    static constexpr float HALF_BOOK_WIDTH = 0.76f;
    static constexpr float HALF_BOOK_HEIGHT = 0.42749998f;
    static constexpr float RAD_TO_DEG = 57.29578f;

    static void Reflect(TypeBuilder<SetupCamera>& t);
    void Start() override;
    void Update() override;
    // The vertical field of view, in degrees, for a screen of that size.
    static float FieldOfViewFor(int iWidth, int iHeight);

    // Runtime state.
    Ref<Camera> m_TheMainCamera;

private:
    void Fit();

    // Runtime state.
    uint32_t m_uFittedGeneration = 0;
};

} // namespace pb
