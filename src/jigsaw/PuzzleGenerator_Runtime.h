#pragma once
#include "jigsaw/FastPolyLineTriangulator.h"
#include "jigsaw/PieceMesh.h"
#include "jigsaw/PolyLineTriangulator.h"
#include "jigsaw/PuzzleElement.h"
#include "jigsaw/PuzzleGeometry.h"
#include "platform/core/Behaviour.h"

#include <array>
#include <memory>
#include <vector>

namespace pb {

class Material;
class PuzzleController;
class Sprite;
class TextureAsset;

// Cuts a picture into a jigsaw: a cols x rows grid of outlines with knobs and
// sockets (PuzzleGeometry), one sprite per cell whose geometry is the cell's
// triangulated outline, and a puzzle object (a copy of m_PuzzlePrefab) with
// one piece object (a copy of m_PuzzlePiecePrefab) per cell, laid out as the
// assembled picture: its top-left corner at the world origin, extending along
// +x and -y, every piece placed by its cell's top-left corner.
class PuzzleGenerator_Runtime : public Behaviour {
public:
    static constexpr float EPSILON = PolyLineTriangulator::EPSILON;
    static void Reflect(TypeBuilder<PuzzleGenerator_Runtime>& t);

    // A new puzzle from m_TheJigsawImage, prepared and with the jigsaw camera
    // fitted to it. A failure is logged as a warning, not reported further:
    // what was made before it stays, and `puzzle` is returned as it then is.
    PuzzleController* CreatePuzzle();
    // The sprites, the puzzle object and its pieces, from a filled puzzleGrid.
    void CreatePuzzleObjects();
    // Installs xElement's triangulated pixel outline as xSprite's geometry.
    void ModifySpriteGeometry(Sprite& xSprite, const PuzzleElement& xElement);
    // Fills puzzleGrid (already sized _rows x _cols) from _image.
    Vec2 GeneratePuzzlePieces(int _cols, int _rows, int _elementBaseSize, const std::shared_ptr<TextureAsset>& _image);

    // Authored.
    Ref<GameObject> m_PuzzlePrefab;       // carries a PuzzleController
    Ref<GameObject> m_PuzzlePiecePrefab;  // carries a SpriteRenderer
    std::shared_ptr<Material> material;   // kept for the scene data; the pieces take their template's
    int cols = 4;
    int rows = 3;
    int elementBaseSize = 200;
    int pixelsPerUnit = 200;
    Ref<PuzzleController> puzzle; // the last puzzle made

    // Runtime state.
    std::shared_ptr<TextureAsset> m_TheJigsawImage; // set before each generation
    std::vector<PuzzleElement> puzzleGrid;  // rows x cols, row-major, row 0 at the picture's top

    static constexpr const std::array<Vec2, PuzzleGeometry::NODULE_POINT_COUNT>& aNoduleShape =
        PuzzleGeometry::aNoduleShape;

private:
    // The picture to cut; throws when there is none to cut.
    const TextureAsset& Picture() const;

    // Runtime state.
    FastPolyLineTriangulator m_Triangulator;
    PieceMesh m_Mesh;
};

} // namespace pb
