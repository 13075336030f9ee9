#pragma once
#include "platform/data/EnumTable.h"

namespace pb {

// What one frame of a jigsaw game did, as the puzzle reports it to the screen
// that plays the sounds and the end-of-game effects.
enum class PuzzleState {
    None,             // nothing noteworthy (also while a piece is dragged)
    DragPiece,        // a piece was picked up this frame
    ReturnPiece,      // the piece in hand was let go near its home and glides into place
    DropPiece,        // the piece in hand was let go elsewhere and stays there
    RotatePiece,      // pieces are never rotated; kept so the values stay as numbered
    PuzzleAssembled,  // every piece is home and nothing moves any more
};

inline const EnumTable& PbEnumTable(PuzzleState*) {
    static const EnumTable table("None, DragPiece, ReturnPiece, DropPiece, RotatePiece, PuzzleAssembled");
    return table;
}

} // namespace pb
