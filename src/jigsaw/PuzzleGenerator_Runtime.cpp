/*
 * Cuts the current picture into a grid of jigsaw pieces and builds the puzzle object that holds
 * them. CreatePuzzle drives it all: it seeds the random numbers, settles the grid settings, has
 * the outlines computed into puzzleGrid, turns each cell into a sprite and a piece object, then
 * lets the PuzzleController prepare itself. The steps share puzzleGrid, cols, rows and
 * pixelsPerUnit, so their order matters. The helpers throw when something is missing, and
 * CreatePuzzle turns that into a logged warning.
 */
#include "jigsaw/PuzzleGenerator_Runtime.h"

#include "jigsaw/PuzzleController.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/data/Reflect.h"
#include "platform/render/Material.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextureAsset.h"
#include "platform/math/Random.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace pb {

void PuzzleGenerator_Runtime::Reflect(TypeBuilder<PuzzleGenerator_Runtime>& t) {
    t.Describe("Cuts a picture into jigsaw pieces with knobs and sockets")
        .Field("m_PuzzlePrefab", &PuzzleGenerator_Runtime::m_PuzzlePrefab, "The template of a puzzle")
        .Field("m_PuzzlePiecePrefab", &PuzzleGenerator_Runtime::m_PuzzlePiecePrefab, "The template of a piece")
        .Field("material", &PuzzleGenerator_Runtime::material, "The pieces' material")
        .Field("cols", &PuzzleGenerator_Runtime::cols, "Pieces across")
        .Field("rows", &PuzzleGenerator_Runtime::rows, "Pieces down")
        .Field("elementBaseSize", &PuzzleGenerator_Runtime::elementBaseSize, "A piece's size in outline units")
        .Field("pixelsPerUnit", &PuzzleGenerator_Runtime::pixelsPerUnit, "Picture pixels per world unit")
        .Field("puzzle", &PuzzleGenerator_Runtime::puzzle, "The puzzle's outline settings");
}
PB_REGISTER_TYPE(PuzzleGenerator_Runtime)

namespace {
// Names the game object, so that the warning logged by CreatePuzzle tells which generator failed.
std::string Where(const Behaviour& b) { return "PuzzleGenerator_Runtime on \"" + b.GetGameObject()->Name() + "\""; }
} // namespace

// Throws instead of returning null, so callers need no check. The reference points into the
// texture held by m_TheJigsawImage and must not outlive it.
const TextureAsset& PuzzleGenerator_Runtime::Picture() const {
    const TextureAsset* image = m_TheJigsawImage.get();
    if (!image) throw std::invalid_argument(Where(*this) + ": no picture to cut (m_TheJigsawImage is none)");
    if (image->Width() < 1 || image->Height() < 1)
        throw std::invalid_argument(Where(*this) + ": picture \"" + image->Path() + "\" has no pixels");
    return *image;
}

PuzzleController* PuzzleGenerator_Runtime::CreatePuzzle() {
    // The wall clock's milliseconds; the engine's clock makes them repeat in headless runs.
    const std::chrono::system_clock::time_point wall{std::chrono::milliseconds(Time::WallClockMilliseconds())};
    // DecomposePuzzle draws from the same Random when it scatters the pieces.
    Random::Seed(PuzzleGeometry::SeedFromWallClock(wall));

    // The clamped values are written back to the members because CreatePuzzleObjects reads those
    // again; the grid's size, the piece loops and the scale must all agree.
    const PuzzleGeometry::GridSettings s = PuzzleGeometry::ClampGridSettings(cols, rows, pixelsPerUnit);
    pixelsPerUnit = s.pixelsPerUnit;
    cols = s.cols;
    rows = s.rows;
    // Replaces the cells of an earlier puzzle with empty ones, one per piece: 4 columns by 3 rows
    // give 12.
    puzzleGrid.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), PuzzleElement());

    try {
        GeneratePuzzlePieces(cols, rows, elementBaseSize, m_TheJigsawImage);
        CreatePuzzleObjects();
        PuzzleController* made = puzzle.Get();
        if (!made) throw std::invalid_argument(Where(*this) + ": the puzzle template carries no PuzzleController");
        made->Prepare();
    } catch (const std::exception& e) {
        // Exceptions end here, and puzzle may already be set by then: a non-null result does not
        // prove that Prepare ran.
        Debug::LogWarning(std::string("SOMETHING WENT WRONG! \n") + e.what());
    }
    return puzzle.Get();
}

Vec2 PuzzleGenerator_Runtime::GeneratePuzzlePieces(int _cols, int _rows, int _elementBaseSize,
                                                   const std::shared_ptr<TextureAsset>& _image) {
    // Checked before the call below, which dereferences the picture for its size.
    if (!_image) throw std::invalid_argument(Where(*this) + ": no picture to cut (m_TheJigsawImage is none)");
    return PuzzleGeometry::GeneratePuzzlePieces(puzzleGrid, _cols, _rows, _elementBaseSize, _image, _image->Width(),
                                                _image->Height());
}

void PuzzleGenerator_Runtime::ModifySpriteGeometry(Sprite& xSprite, const PuzzleElement& xElement) {
    // A partial triangulation is used as far as it went.
    m_Mesh.Build(xElement, m_Triangulator);
    // One m_Mesh serves all the pieces, so its result is handed over before the next Build.
    xSprite.OverrideGeometry(m_Mesh.vertices, m_Mesh.indices);
}

void PuzzleGenerator_Runtime::CreatePuzzleObjects() {
    const TextureAsset& image = Picture();
    const GameObject* puzzleTemplate = m_PuzzlePrefab.Get();
    if (!puzzleTemplate) throw std::invalid_argument(Where(*this) + ": m_PuzzlePrefab is none");
    // Beside its template, so it sits where the template was authored.
    GameObject* puzzleObject = GameObject::Instantiate(*puzzleTemplate, puzzleTemplate->GetTransform().Parent());
    // May be null here; CreatePuzzle checks it before calling Prepare.
    puzzle = puzzleObject->GetComponent<PuzzleController>();

    std::vector<std::shared_ptr<Sprite>> sprites(puzzleGrid.size());
    for (size_t i = 0; i < puzzleGrid.size(); ++i) {
        const PuzzleElement& e = puzzleGrid[i];
        // The same pixelsPerUnit goes into CellSizeInWorld below, so the pieces' size and their
        // spacing share one scale.
        sprites[i] = Sprite::Create(e.texture, e.m_TheTextureRect, e.m_Pivot, static_cast<float>(pixelsPerUnit),
                                    "piece_" + std::to_string(i));
        ModifySpriteGeometry(*sprites[i], e);
    }

    const Vec2 cell = PuzzleGeometry::CellSizeInWorld(image.Width(), image.Height(), cols, rows, pixelsPerUnit);
    puzzleObject->SetName("Puzzle_" + image.Name() + "_" + std::to_string(cols) + "x" + std::to_string(rows));

    const GameObject* pieceTemplate = m_PuzzlePiecePrefab.Get();
    if (!pieceTemplate) throw std::invalid_argument(Where(*this) + ": m_PuzzlePiecePrefab is none");
    // Rows outside and columns inside create the pieces in row-major order, which Prepare relies
    // on when it numbers the children.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            GameObject* piece = GameObject::Instantiate(*pieceTemplate, &puzzleObject->GetTransform(), true);
            piece->SetName("piece_" + std::to_string(c) + "x" + std::to_string(r));
            SpriteRenderer* sr = piece->GetComponent<SpriteRenderer>();
            if (!sr) throw std::invalid_argument(Where(*this) + ": the piece template carries no SpriteRenderer");
            // Sprites are stored in grid order: with 4 columns, column 1 of row 2 takes sprite 1 +
            // 2 * 4 = 9.
            sr->SetSprite(sprites[static_cast<size_t>(c + r * cols)]);
            // Pieces must stand in their places before Prepare, which measures their boxes there
            // to find the corner pieces.
            piece->GetTransform().SetPosition(PuzzleGeometry::PiecePositionInWorld(c, r, cell));
        }
    }
}

} // namespace pb
