#pragma once
// The opacity of an image, changed without touching its colour: the stamping
// pages fade faces, layers and overlays this way.
#include "platform/ui/UIImage.h"

namespace pb {

inline float ImageAlpha(const UIImage* image) { return image ? image->GetColor().a : 0.0f; }

inline void SetImageAlpha(UIImage* image, float fAlpha) {
    if (!image) return;
    Color c = image->GetColor();
    c.a = fAlpha;
    image->SetColor(c);
}

} // namespace pb
