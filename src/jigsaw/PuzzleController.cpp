#include "jigsaw/PuzzleController.h"

#include "jigsaw/AppManager.h"
#include "jigsaw/CameraController.h"
#include "jigsaw/JigsawController.h"
#include "platform/app/Application.h"
#include "platform/data/Reflect.h"
#include "platform/math/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pb {

void PuzzleController::Reflect(TypeBuilder<PuzzleController>& t) {
    t.Describe("One puzzle's pieces: dragging, snapping home, the finish")
        .Field("movementTime", &PuzzleController::movementTime, "Seconds a piece takes to glide")
        .Field("dragOffsetZ", &PuzzleController::dragOffsetZ, "How far above the others a dragged piece is")
        .Field("mobileDragOffsetY", &PuzzleController::mobileDragOffsetY,
               "How far above the finger a dragged piece is held on a touch screen")
        .Field("allowedDistance", &PuzzleController::allowedDistance, "How near its place a piece snaps home")
        .Field("finalTransparency", &PuzzleController::finalTransparency,
               "The pieces' opacity once the picture comes up")
        .Method("Prepare", &PuzzleController::Prepare, "Lays the pieces out")
        .Method("DecomposePuzzle", &PuzzleController::DecomposePuzzle, "Scatters the pieces")
        .Method("SetPiecesActive", &PuzzleController::SetPiecesActive, "Shows or hides the pieces")
        .Method("Shutdown", &PuzzleController::Shutdown, "Ends the puzzle");
}
PB_REGISTER_TYPE(PuzzleController)

namespace {
// Margins of the corner searches: the first piece wins ties for the top-left
// corner, the last one (within this much) for the bottom-right corner.
constexpr float CORNER_MARGIN = 0.01f;
// Room left between the scatter and the screen's edges, in piece heights.
constexpr float SCREEN_AIR = 0.15f;
// Each step away from the buttons zooms out by this much; a few suffice.
constexpr float CLEAR_ZOOM_STEP = 1.04f;
constexpr int CLEAR_ZOOM_STEPS = 40;
constexpr int MAX_COVERED = 8;
// Room kept between a dropped piece and the screen's edges, as a fraction of the screen's height.
constexpr float DROP_AIR = 0.005f;

bool Overlap(const Rect& a, const Rect& b) {
    return a.XMin() < b.XMax() && b.XMin() < a.XMax() && a.YMin() < b.YMax() && b.YMin() < a.YMax();
}

Rect XY(const Bounds& b) { return {b.Min().x, b.Min().y, b.Size().x, b.Size().y}; }
} // namespace

void PuzzleController::Prepare() {
    Transform& self = GetTransform();
    const int n = self.ChildCount();
    pieces.emplace();
    pieces->reserve(static_cast<size_t>(n));
    constexpr float INF = std::numeric_limits<float>::infinity();
    Vec2 TL{INF, -INF}, BR{-INF, INF};

    // Measured unrotated: the boxes are axis-aligned in the picture's plane.
    const Quat rotation = self.Rotation();
    self.SetRotation(Quat::Identity());

    if (n > 0) {
        const Renderer* first = self.GetChild(0)->GetGameObject()->GetComponent<Renderer>();
        const std::shared_ptr<Material>& shared = first ? first->SharedMaterial() : nullptr;
        pieceMaterial_assembled = shared ? shared->Clone() : Material::Create();
        pieceMaterial_assembled->color.a = finalTransparency;
    }

    for (int i = 0; i < n; ++i) {
        PuzzlePiece& piece = pieces->emplace_back(self.GetChild(i), pieceMaterial_assembled);
        piece.m_iPosInArray = i;
        const Bounds box = piece.bounds();
        const Vec3 size = box.Size(), mn = box.Min(), mx = box.Max();
        if (size.x > maxPieceSize.x) maxPieceSize.x = size.x;
        if (size.y > maxPieceSize.y) maxPieceSize.y = size.y;
        if (mn.x <= TL.x) {
            TL.x = mn.x - CORNER_MARGIN;
            if (mx.y >= TL.y) {
                TL.y = mx.y + CORNER_MARGIN;
                topLeftPiece = i;
            }
        }
        if (mx.x >= BR.x) {
            BR.x = mx.x - CORNER_MARGIN;
            if (mn.y <= BR.y) {
                BR.y = mn.y + CORNER_MARGIN;
                bottomRightPiece = i;
            }
        }
    }

    self.SetRotation(rotation);
    // Room for every piece, and for each piece twice in the movements (a
    // piece let go near home while still travelling to its slot): the game's
    // frames then never grow them.
    piecesInMovement.emplace();
    piecesInMovement->reserve(2 * static_cast<size_t>(n));
    movedPieces.emplace();
    movedPieces->reserve(static_cast<size_t>(n));
    CalculateBounds();
}

void PuzzleController::CalculateBounds() {
    if (!pieces || topLeftPiece < 0 || bottomRightPiece < 0) return;
    const Bounds TLb = (*pieces)[static_cast<size_t>(topLeftPiece)].bounds();
    const Bounds BRb = (*pieces)[static_cast<size_t>(bottomRightPiece)].bounds();
    puzzleDefaultBounds = Bounds::FromMinMax({TLb.Min().x, BRb.Min().y, TLb.Max().z},
                                             {BRb.Max().x, TLb.Max().y, BRb.Max().z});
    puzzleBounds = puzzleDefaultBounds;

    // The view holds the picture and every scatter slot with whichever piece
    // lands in it, knobs included, and a little air around them: a grown box
    // of fixed proportions left the knobs of the bottom row off the screen.
    Vec2 lo{0, 0}, hi{0, 0};
    for (const PuzzlePiece& piece : *pieces) {
        const Transform* t = piece.transform.Get();
        if (!t) continue;
        const Bounds box = piece.bounds();
        const Vec2 p = t->Position().XY();
        lo = {std::min(lo.x, box.Min().x - p.x), std::min(lo.y, box.Min().y - p.y)};
        hi = {std::max(hi.x, box.Max().x - p.x), std::max(hi.y, box.Max().y - p.y)};
    }
    Bounds view = puzzleBounds;
    for (Vec2 slot : ScatterSlots()) {
        view.Encapsulate(Vec3{slot.x + lo.x, slot.y + lo.y, view.center.z});
        view.Encapsulate(Vec3{slot.x + hi.x, slot.y + hi.y, view.center.z});
    }
    view.extents.x += SCREEN_AIR * maxPieceSize.y;
    view.extents.y += SCREEN_AIR * maxPieceSize.y;
    CamZoomToBounds(view);
    KeepScatterClearOfTheButtons();
}

void PuzzleController::Update() {
    if (m_bHaveView && Screen::Generation() != m_uViewGeneration && !IsAssembled()) {
        CamZoomToBounds(m_ViewBounds);
        KeepScatterClearOfTheButtons();
    }
}

void PuzzleController::CamZoomToBounds(const Bounds& xBounds) {
    m_ViewBounds = xBounds;
    m_bHaveView = true;
    m_uViewGeneration = Screen::Generation();
    AppManager* app = AppManager::g_Inst.Get();
    if (Camera* cam = app ? app->m_JigsawCamera.Get() : nullptr) {
        Transform& ct = cam->GetTransform();
        ct.SetPosition({xBounds.center.x, xBounds.center.y, ct.Position().z});
        cam->SetOrthographicSize(CameraController::OrthographicSizeToShow(xBounds));
    }
    JigsawController* jc = JigsawController::g_Inst.Get();
    if (CameraController* cc = jc ? jc->m_JigsawCameraControllerScript.Get() : nullptr) cc->SetInitialZoom();
}

void PuzzleController::KeepScatterClearOfTheButtons() {
    AppManager* app = AppManager::g_Inst.Get();
    Camera* cam = app ? app->m_JigsawCamera.Get() : nullptr;
    const JigsawController* jc = JigsawController::g_Inst.Get();
    if (!cam || !jc || !pieces) return;
    // Zooming out draws the scatter in towards the middle of the screen, away
    // from the buttons at its edges.
    const std::vector<Vec2> slots = ScatterSlots();
    Rect covered[MAX_COVERED];
    for (int step = 0; step < CLEAR_ZOOM_STEPS; ++step) {
        const int n = jc->CoveredAreas(covered, MAX_COVERED);
        bool clear = true;
        for (int k = 0; k < n && clear; ++k) {
            clear = !Overlap(covered[k], XY(puzzleBounds));
            for (size_t i = 0; i < slots.size() && clear; ++i)
                for (const PuzzlePiece& piece : *pieces) {
                    const Transform* t = piece.transform.Get();
                    if (!t) continue;
                    Rect box = XY(piece.bounds());
                    box.x += slots[i].x - t->Position().x;
                    box.y += slots[i].y - t->Position().y;
                    if (Overlap(covered[k], box)) {
                        clear = false;
                        break;
                    }
                }
        }
        if (clear) break;
        cam->SetOrthographicSize(cam->OrthographicSize() * CLEAR_ZOOM_STEP);
    }
    JigsawController* controller = JigsawController::g_Inst.Get();
    if (CameraController* cc = controller ? controller->m_JigsawCameraControllerScript.Get() : nullptr) cc->SetInitialZoom();
}

PuzzleState PuzzleController::ProcessPuzzle(Vec3 _pointerPosition, bool _dragInput, bool /*_rotateInput*/) {
    if (IsAssembled()) return PuzzleState::PuzzleAssembled;
    state = PuzzleState::None;

    // One arrival a frame: the pieces after it wait for the next frame.
    if (piecesInMovement && pieces) {
        std::vector<int>& moving = *piecesInMovement;
        for (size_t k = 0; k < moving.size(); ++k) {
            const int id = moving[k];
            if (!(*pieces)[static_cast<size_t>(id)].Move()) {
                moving.erase(std::find(moving.begin(), moving.end(), id));
                break;
            }
        }
    }

    if (_dragInput && currentPiece < 0) {
        currentPiece = GetPointedPieceId({_pointerPosition.x, _pointerPosition.y, 0.0f}, true);
        if (currentPiece == -1) return state;
        pieceCenterOffset = GetPieceCenterOffset(currentPiece);
        BringToTop((*pieces)[static_cast<size_t>(currentPiece)]);
        state = PuzzleState::DragPiece;
    }
    PuzzlePiece* piece = GetCurrentPiece();
    if (!piece) {
        currentPiece = -1;
        return state;
    }
    Transform* t = piece->transform.Get();
    if (!t) {
        currentPiece = -1;
        return state;
    }
    // The box's centre rides above the pointer, so the finger does not hide it.
    t->SetPosition({_pointerPosition.x - pieceCenterOffset.x,
                    _pointerPosition.y + maxPieceSize.y * mobileDragOffsetY - pieceCenterOffset.y, -dragOffsetZ});
    if (_dragInput) return state;

    if (IsPieceInPlace(currentPiece, allowedDistance)) {
        ReturnPiece(currentPiece, movementTime);
        state = PuzzleState::ReturnPiece;
    } else {
        const Quat q = t->LocalRotation();
        t->SetLocalRotation(Quat(0.0f, 0.0f, q.z, q.w));
        Vec3 p = t->Position();
        p.z += dragOffsetZ;
        t->SetPosition(p);
        KeepOnScreen(*piece);
        state = PuzzleState::DropPiece;
    }
    currentPiece = -1;
    return state;
}

Vec2 PuzzleController::GetPieceCenterOffset(int _id) const {
    if (_id < 0 || _id >= PieceCount()) return {};
    const PuzzlePiece& piece = (*pieces)[static_cast<size_t>(_id)];
    const Transform* t = piece.transform.Get();
    const Vec3 c = piece.bounds().center, p = t ? t->Position() : Vec3{};
    return {c.x - p.x, c.y - p.y};
}

int PuzzleController::GetPointedPieceId(Vec3 _pointerPosition, bool /*_onlyMoved*/) const {
    if (EventSystem::IsPointerOverGameObject()) return -1;
    if (!movedPieces || !pieces) return -1;
    // What the child sees there: of the pieces whose shape covers the point
    // (not merely their rectangle, whose corners are transparent), the one
    // drawn last.
    int best = -1, bestOrder = 0;
    float bestDepth = 0;
    for (int id : *movedPieces) {
        const PuzzlePiece& piece = (*pieces)[static_cast<size_t>(id)];
        if (!piece.Covers(_pointerPosition.XY())) continue;
        const Renderer* r = piece.renderer.Get();
        const int order = r ? r->SortingOrder() : 0;
        const float depth = piece.bounds().center.z;
        if (best < 0 || order > bestOrder || (order == bestOrder && depth < bestDepth)) {
            best = id;
            bestOrder = order;
            bestDepth = depth;
        }
    }
    return best;
}

bool PuzzleController::IsPieceInPlace(int _id, float _allowedDistance) const {
    if (_id < 0 || _id >= PieceCount()) return false;
    const PuzzlePiece& piece = (*pieces)[static_cast<size_t>(_id)];
    const Transform* t = piece.transform.Get();
    if (!t) return false;
    const Vec3 home = GetTransform().TransformPoint(piece.startPosition);
    return Vec2::Distance(t->Position().XY(), home.XY()) < _allowedDistance;
}

PuzzlePiece* PuzzleController::GetCurrentPiece() {
    if (currentPiece < 0 || currentPiece >= PieceCount()) return nullptr;
    return &(*pieces)[static_cast<size_t>(currentPiece)];
}

void PuzzleController::ReturnPiece(int _id, float _movementTime) {
    if (!movedPieces || movedPieces->empty() || _id >= PieceCount()) return;
    if (_id < 0) _id = (*movedPieces)[static_cast<size_t>(Random::Range(0, static_cast<int>(movedPieces->size())))];
    MovePiece(_id, (*pieces)[static_cast<size_t>(_id)].startPosition, true, _movementTime);
}

void PuzzleController::MovePiece(int _id, Vec3 _targetPosition, bool _useLocalSpace, float _movementTime) {
    if (_id < 0 || _id >= PieceCount()) return;
    InternalMovePiece((*pieces)[static_cast<size_t>(_id)], _targetPosition, _useLocalSpace, _movementTime);
}

void PuzzleController::InternalMovePiece(PuzzlePiece& xPiece, Vec3 _targetPosition, bool _useLocalSpace,
                                         float _movementTime) {
    if (!movedPieces || !piecesInMovement) return;
    const int id = xPiece.m_iPosInArray;
    // Compared as given, whatever the space: a target other than home makes it loose.
    if (_targetPosition != xPiece.startPosition) {
        movedPieces->push_back(id);
        BringToTop(xPiece);
    } else {
        auto it = std::find(movedPieces->begin(), movedPieces->end(), id);
        if (it != movedPieces->end()) movedPieces->erase(it);
    }
    xPiece.StartMovement(_targetPosition, _useLocalSpace, _movementTime);
    piecesInMovement->push_back(id);
}

std::vector<Vec2> PuzzleController::ScatterSlots() const {
    std::vector<Vec2> slots;
    const int n = PieceCount();
    slots.reserve(static_cast<size_t>(n));
    const int N3 = n / 3, N6 = n / 6;
    const float mx = maxPieceSize.x, my = maxPieceSize.y;
    const Vec3 bmin = puzzleBounds.Min(), bmax = puzzleBounds.Max();
    auto add = [&](float x, float y) {
        if (static_cast<int>(slots.size()) >= n) return false;
        slots.push_back({x, y});
        return true;
    };

    // Above and below the picture, in columns; the positions are top-left
    // corners, and a piece extends right and down from its own.
    const float x0 = bmin.x - 1.5f * mx, x1 = bmax.x + mx - 0.125f * mx;
    const float stepX = N3 > 0 ? (x1 - x0) / static_cast<float>(N3) : 0.0f;
    if (n >= 3) {
        for (int k = 0; k < N3 && add(x0 + stepX * (static_cast<float>(k) + 0.5f), bmax.y + my); ++k) {}
        for (int k = 0; k < N3 && add(x0 + stepX * (static_cast<float>(k) + 0.5f), bmin.y - 0.5f * my); ++k) {}
    }

    // Left and right of it, in rows. The right column takes what is left
    // (more than N6 pieces continue upward past the picture's top). A grid
    // too small for N6 to be one (2 x 2) spaces its right column by its own
    // count instead.
    const int rightCount = n - 2 * N3 - N6;
    const int rows = N6 > 0 ? N6 : std::max(1, rightCount);
    const float y0 = bmin.y - 0.25f * my;
    const float stepY = (bmax.y + 0.25f * my - y0) / static_cast<float>(rows);
    auto rowY = [&](int k) { return y0 + stepY * (static_cast<float>(k) + 0.5f) + 0.25f * my; };
    if (n >= 6)
        for (int k = 0; k < N6 && add(bmin.x - mx, rowY(k)); ++k) {}
    for (int k = 0; k < rightCount && add(x1 - 0.5f * mx, rowY(k)); ++k) {}
    return slots;
}

void PuzzleController::DecomposePuzzle() {
    if (!IsAssembled() || !pieces) return;
    const int n = PieceCount();
    std::vector<int> remaining(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) remaining[static_cast<size_t>(i)] = i;
    const float time = movementTime * 0.5f;
    // Each slot in turn gets a piece drawn at random from those left.
    for (Vec2 slot : ScatterSlots()) {
        if (remaining.empty()) break;
        const size_t k = static_cast<size_t>(Random::Range(0, static_cast<int>(remaining.size())));
        const int id = remaining[k];
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(k));
        InternalMovePiece((*pieces)[static_cast<size_t>(id)], {slot.x, slot.y, 0.0f}, false, time);
    }
}

void PuzzleController::BringToTop(PuzzlePiece& xPiece) {
    if (Renderer* r = xPiece.renderer.Get()) r->SetSortingOrder(++m_iTopOrder);
}

void PuzzleController::KeepOnScreen(PuzzlePiece& xPiece) {
    const JigsawController* jc = JigsawController::g_Inst.Get();
    Transform* t = xPiece.transform.Get();
    if (!jc || !t) return;
    Rect screen = jc->VisibleArea();
    if (screen.width <= 0 || screen.height <= 0) return;
    // A hair inside the edges, so that rounding never leaves a sliver off it.
    const float hair = DROP_AIR * screen.height;
    screen = {screen.x + hair, screen.y + hair, screen.width - 2 * hair, screen.height - 2 * hair};
    Rect box = XY(xPiece.bounds());
    // Wholly on the screen (centred on it, were it ever the larger).
    auto within = [](float lo, float size, float min, float max) {
        if (size >= max - min) return min + (max - min - size) * 0.5f;
        return std::clamp(lo, min, max - size);
    };
    Vec2 shift{within(box.x, box.width, screen.XMin(), screen.XMax()) - box.x,
               within(box.y, box.height, screen.YMin(), screen.YMax()) - box.y};
    box.x += shift.x;
    box.y += shift.y;
    // Out from under each button, by the shortest way that stays on the screen.
    Rect covered[MAX_COVERED];
    const int n = jc->CoveredAreas(covered, MAX_COVERED);
    for (int k = 0; k < n; ++k) {
        const Rect& c = covered[k];
        if (!Overlap(c, box)) continue;
        const Vec2 ways[] = {{c.XMax() - box.XMin() + hair, 0}, {c.XMin() - box.XMax() - hair, 0},
                             {0, c.YMax() - box.YMin() + hair}, {0, c.YMin() - box.YMax() - hair}};
        float bestLength = -1;
        Vec2 best{};
        for (Vec2 w : ways) {
            const Rect moved{box.x + w.x, box.y + w.y, box.width, box.height};
            const bool onScreen = moved.XMin() >= screen.XMin() - 1e-4f && moved.XMax() <= screen.XMax() + 1e-4f &&
                                  moved.YMin() >= screen.YMin() - 1e-4f && moved.YMax() <= screen.YMax() + 1e-4f;
            const float length = std::fabs(w.x) + std::fabs(w.y);
            if (onScreen && (bestLength < 0 || length < bestLength)) {
                bestLength = length;
                best = w;
            }
        }
        box.x += best.x;
        box.y += best.y;
        shift += best;
    }
    if (shift.x != 0 || shift.y != 0) t->SetPosition(t->Position() + Vec3{shift.x, shift.y, 0});
}

bool PuzzleController::IsAssembled() const {
    return movedPieces && movedPieces->empty() && (!piecesInMovement || piecesInMovement->empty());
}

void PuzzleController::SetPiecesActive(bool isActive) {
    if (!pieces || pieces->empty()) return;
    const Transform* first = pieces->front().transform.Get();
    if (first && first->GetGameObject()->IsActiveSelf() == isActive) return;
    for (PuzzlePiece& p : *pieces)
        if (Transform* t = p.transform.Get()) t->GetGameObject()->SetActive(isActive);
}

void PuzzleController::Shutdown() {
    if (pieces)
        for (PuzzlePiece& p : *pieces)
            if (Transform* t = p.transform.Get()) Destroy(t->GetGameObject());
    pieces.reset();
    movedPieces.reset();
    piecesInMovement.reset();
    currentPiece = -1;
}

bool PuzzleController::IsPointInside(float fX, float fY) const {
    const Vec3 mn = puzzleBounds.Min(), mx = puzzleBounds.Max();
    return mn.x <= fX && fX <= mx.x && mn.y <= fY && fY <= mx.y;
}

} // namespace pb
