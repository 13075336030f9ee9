// The jigsaw's part of the headless player's state dump: which screen shows,
// the game's progress and the jigsaw camera.
#include "jigsaw/AppManager.h"
#include "jigsaw/CameraController.h"
#include "jigsaw/JigsawController.h"
#include "jigsaw/PuzzleController.h"
#include "platform/app/StateDump.h"
#include "platform/render/Camera.h"
#include <nlohmann/json.hpp>

namespace pb {
namespace {

using json = nlohmann::json;

json Vec(Vec3 v) { return {v.x, v.y, v.z}; }

// Reports the puzzle as one JSON object. A piece's home is its startPosition taken through the
// puzzle's transform, so it can be compared directly with position, which is in world space too.
json Puzzle(const PuzzleController& p) {
    // Made an array explicitly, so a puzzle without pieces gives [] and not null.
    json pieces = json::array();
    if (p.pieces)
        for (const PuzzlePiece& piece : *p.pieces) {
            const Transform* t = piece.transform.Get();
            // A piece whose transform is gone is left out, so the list can be shorter than the
            // puzzle's own.
            if (!t) continue;
            pieces.push_back({{"name", t->GetGameObject()->Name()},
                              {"position", Vec(t->Position())},
                              {"home", Vec(p.GetTransform().TransformPoint(piece.startPosition))}});
        }
    // "loose" and "moving" are null while their containers do not exist, which differs from an
    // empty list or a count of 0.
    return {{"name", p.GetGameObject()->Name()},
            {"state", EnumName(p.state)},
            {"assembled", p.IsAssembled()},
            {"loose", p.movedPieces ? json(*p.movedPieces) : json(nullptr)},
            {"moving", p.piecesInMovement ? json(p.piecesInMovement->size()) : json(nullptr)},
            {"currentPiece", p.currentPiece},
            {"bounds", {{"min", Vec(p.puzzleBounds.Min())}, {"max", Vec(p.puzzleBounds.Max())}}},
            {"pieces", std::move(pieces)}};
}

// Adds nothing to root without an AppManager; without a jigsaw camera only the "camera" entry is
// absent.
void Dump(json& root) {
    const AppManager* app = AppManager::g_Inst.Get();
    if (!app) return;
    json j;
    const GameObject* container = app->m_JigsawContainer.Get();
    j["shown"] = container && container->IsActiveInHierarchy();
    const JigsawController* jc = JigsawController::g_Inst.Get();
    const PuzzleController* p = jc ? jc->puzzle.Get() : nullptr;
    j["finished"] = jc && jc->m_bJigsawFinished;
    j["puzzle"] = p ? Puzzle(*p) : json(nullptr);
    if (const Camera* cam = app->m_JigsawCamera.Get()) {
        const CameraController* cc = cam->GetComponent<CameraController>();
        j["camera"] = {{"position", Vec(cam->GetTransform().Position())},
                       {"size", cam->OrthographicSize()},
                       {"controllerEnabled", cc && cc->IsEnabled()},
                       {"underUserControl", cc && cc->m_bUnderUserControl}};
    }
    root["jigsaw"] = std::move(j);
}

// Registers Dump during static initialisation; the comma expression discards the call's result and
// gives the variable its value.
const bool registered = (StateDump::AddProvider("jigsaw", Dump), true);

} // namespace
} // namespace pb
