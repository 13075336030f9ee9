#pragma once
#include "jigsaw/PuzzlePiece.h"
#include "jigsaw/PuzzleState.h"
#include "platform/core/Behaviour.h"
#include "platform/math/Bounds.h"
#include "platform/math/Rect.h"
#include "platform/math/Vec.h"

#include <memory>
#include <optional>
#include <vector>

namespace pb {

class Material;

// The puzzle object's game: its children are the pieces (row-major from the
// top-left, as the generator lays them out). Prepares them (homes, corner
// pieces, the picture's box, the camera fit), scatters them around the
// picture, and each frame moves the travelling pieces and lets the reader
// pick up a loose piece, drag it lifted above the pointer and drop it: near
// its home it glides into place for good, elsewhere it stays.
//
// World positions on the picture's plane, x right, y up; depth orders the
// drawing, nearer the camera being smaller: loose pieces at 0, the piece in
// hand at -dragOffsetZ, pieces that are home at +0.1. Among the loose pieces
// the one picked up last is drawn on top (each has its own sorting order),
// and a press picks the piece drawn on top where it lands.
class PuzzleController : public Behaviour {
public:
    static void Reflect(TypeBuilder<PuzzleController>& t);

    void Prepare();
    // Fits the camera again when the screen changed shape, until assembled
    // (the camera's glide onto the picture then keeps itself fitted).
    void Update() override;
    PuzzleState ProcessPuzzle(Vec3 _pointerPosition, bool _dragInput, bool _rotateInput);
    Vec2 GetPieceCenterOffset(int _id) const;
    // Sends every piece to a slot around the picture; only while nothing is
    // loose or moving.
    void DecomposePuzzle();
    void CalculateBounds();
    bool IsPieceInPlace(int _id, float _allowedDistance) const;
    // The loose piece drawn on top whose shape covers the point; -1 over the
    // user interface or over no loose piece.
    int GetPointedPieceId(Vec3 _pointerPosition, bool _onlyMoved) const;
    // Where DecomposePuzzle sends the pieces: top-left corners, one a piece.
    std::vector<Vec2> ScatterSlots() const;
    int GetPieceId(const PuzzlePiece& _piece) const { return _piece.m_iPosInArray; }
    PuzzlePiece* GetCurrentPiece();
    void MovePiece(int _id, Vec3 _targetPosition, bool _useLocalSpace, float _movementTime);
    void InternalMovePiece(PuzzlePiece& xPiece, Vec3 _targetPosition, bool _useLocalSpace, float _movementTime);
    // A negative _id sends a random loose piece home.
    void ReturnPiece(int _id, float _movementTime);
    void ReturnPiece(int _id) { ReturnPiece(_id, movementTime); }
    void SetPiecesActive(bool isActive);
    bool IsAssembled() const;
    void Shutdown();
    // Remembered, to fit the same box again after a resize.
    void CamZoomToBounds(const Bounds& xBounds);
    // Within puzzleBounds, edges included.
    bool IsPointInside(float fX, float fY) const;

    // Authored.
    float movementTime = 0.1f;
    float dragOffsetZ = 2.0f;
    float mobileDragOffsetY = 0.4f;
    float allowedDistance = 1.0f;
    float finalTransparency = 0.8f;

    // Runtime state.
    PuzzleState state = PuzzleState::None;
    Bounds puzzleBounds;
    Bounds puzzleDefaultBounds;
    int topLeftPiece = -1;
    int bottomRightPiece = -1;
    Vec2 maxPieceSize;
    // None until Prepare; dropped again by Shutdown.
    std::optional<std::vector<PuzzlePiece>> pieces;
    std::optional<std::vector<int>> movedPieces;       // loose pieces, in the order they were sent away
    std::optional<std::vector<int>> piecesInMovement;  // in the order the movements began
    int currentPiece = -1;
    Vec2 pieceCenterOffset;
    std::shared_ptr<Material> pieceMaterial_assembled;

private:
    int PieceCount() const { return pieces ? static_cast<int>(pieces->size()) : 0; }
    // Zooms the camera out until nothing of the scatter lies under the jigsaw
    // screen's buttons.
    void KeepScatterClearOfTheButtons();
    // Moves a dropped piece wholly onto the screen and out from under the buttons.
    void KeepOnScreen(PuzzlePiece& xPiece);
    void BringToTop(PuzzlePiece& xPiece);

    // Runtime state.
    int m_iTopOrder = 0;
    Bounds m_ViewBounds;
    bool m_bHaveView = false;
    uint32_t m_uViewGeneration = 0;
};

} // namespace pb
