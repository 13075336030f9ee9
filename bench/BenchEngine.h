#pragma once
// What the scene benchmarks share: a quiet headless engine without the worker
// thread, and the full-screen reference they measure against.
#include "platform/app/Engine.h"
#include "platform/core/Debug.h"
#include "platform/render/detail/RenderDevice.h"
#include "platform/render/detail/RenderSystem.h"

#include <string>

namespace pb::bench {

inline RenderDevice& StartHeadlessEngine(int width, int height, const std::string& contentRoot = {}) {
    EngineConfig cfg;
    cfg.headless = true;
    cfg.width = width;
    cfg.height = height;
    if (!contentRoot.empty()) cfg.contentRoot = contentRoot;
    cfg.threadedWorker = false;
    Debug::SetEcho(false);
    Engine::Get().Init(cfg);
    return *RenderSystem::Device();
}

// A picture blended as a page's render texture is (alpha 255, not marked opaque).
inline Texture BlendedReference(RenderDevice& device, const Image& picture) {
    Texture t;
    std::string error;
    device.Upload(picture, t, error);
    t.SetOpaque(false);
    return t;
}

} // namespace pb::bench
