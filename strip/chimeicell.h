#pragma once
// How a stop name becomes dots, apart from any widget: the cut of the name into two-byte cells of its
// code page 932 form, the placing of the cells in the column, the substitutions, shifts and transpositions
// that turn horizontal glyphs into vertical ones, the face chosen by a cell's code, and the sampling of
// a 16 x 16 glyph into a 31 x 31-pixel footprint of single dots.

#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>

namespace chimei {

constexpr int kGlyphSize = 16;                               // the glyph cell, in glyph pixels
constexpr int kDotPitch = 2;                                 // canvas pixels from one dot to the next
constexpr int kFootprint = kDotPitch * (kGlyphSize - 1) + 1; // 31
constexpr int kCellPitch = 32; // canvas pixels a cell takes in a name of seven cells or more
constexpr int kColumnHeight = 192;
constexpr int kCanvasWidth = 37;
constexpr int kCellLeft = 2;    // X of every cell
constexpr int kScrollCells = 7; // names of this many whole cells or more scroll
// The tallest canvas a name gets. Cells past it are not drawn; 1000 cells is a name of 2000 bytes, far
// beyond any stop, and keeps the canvas within what every window system accepts as a widget height.
constexpr int kMaxCanvasCells = 1000;

// One cell of a name: its text and the canvas row of its top edge.
struct PlacedCell {
    QString text;
    int32_t y = 0;
    bool operator==(const PlacedCell&) const = default;
};

// Where the cells of a name go and how tall the canvas is.
struct Layout {
    int32_t byteLength = 0; // the name's length in code page 932 bytes
    int32_t wholeCells = 0; // byteLength / 2, remainder dropped
    int32_t first = 0;      // top of the first cell
    int32_t pitch = 0;      // distance between cell tops
    int32_t canvasHeight = kColumnHeight;
    bool scrolls = false;    // seven whole cells or more: the canvas starts below the column and moves
    QList<PlacedCell> cells; // every cell that can touch the canvas, in order
};

// The two-byte cells of `text` as the strip cuts them: cell k holds bytes 2k-1 and 2k of the code page
// 932 form, decoded back to text; a final odd byte is a cell of its own. A cell that splits a double-byte
// character is passed on as the codec decodes its bytes. A character the code page cannot express takes
// one whole cell (two bytes) and keeps its own text, so that a font that has it can still draw it.
QStringList cutCells(const QString& text);

// The name's length in code page 932 bytes, counting a character the code page lacks as two.
int32_t byteLength(const QString& text);

// Cell placement for `text` under the two-cell spacing rule `mode`.
Layout layoutChimei(const QString& text, int16_t mode);

// The code page 932 code of a cell's first character: lead * 256 + trail for a double-byte character,
// the byte for a single-byte one, kNoCode for an empty cell; kForeignCode when the code page lacks it.
constexpr uint16_t kNoCode = 0;
constexpr uint16_t kForeignCode = 0xFFFF;
uint16_t cellCode(const QString& cellText);
bool isSingleByte(uint16_t code);
// Kanji class: single-byte characters, and double-byte codes from the first kanji (0x889F) on.
bool isKanjiClass(uint16_t code);

enum class Face { Gothic, Mincho };
// The face rule: 0 Gothic, 1 Mincho, 2 Gothic for the kanji class, 3 Mincho for the kanji class, 4 Gothic
// for full-width digits and Latin letters only; any other value Gothic.
Face faceFor(int16_t fontMode, uint16_t code);

// How a cell is printed: the text put on the glyph cell, its offset there and whether the pattern is
// turned on its diagonal when sampled.
struct CellForm {
    QString printed;
    int ox = 0;
    int oy = 0;
    bool transposed = false;
    bool operator==(const CellForm&) const = default;
};
CellForm cellForm(const QString& cellText, int16_t fontMode);

// Sets one canvas pixel to `dot` for every black (colour value 0) pixel of the 16 x 16 `glyph`, at
// (x + 2 gx, y + 2 gy), or (x + 2 gy, y + 2 gx) when `transposed`. Other pixels, and dots that fall
// outside the canvas, leave it untouched.
void sampleGlyph(const QImage& glyph, bool transposed, QImage& canvas, int x, int y, QRgb dot);

} // namespace chimei
