#pragma once
// The glyph cell's printer: puts the text of one cell in black on a white 16 x 16 image, from the 16-dot
// Shinonome bitmap fonts (Gothic and Mincho full-width faces, the 8 x 16 half-width face), read with
// FreeType by JIS code. A character those fonts lack comes from the IPA outline font of the same face,
// rendered at 16 pixels without smoothing; one that no font has shows as the geta mark 〓, the usual
// stand-in for a missing character. Every pixel is pure black or pure white.

#include "strip/chimeicell.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <memory>

namespace chimei {

// The JIS X 0208 code (row << 8 | column) of a double-byte code page 932 code, or 0 when it lies outside
// the 94 x 94 table (the vendor rows beyond it).
uint16_t shiftJisToJis(uint16_t sjis);

// Where the fonts are found. Empty entries, or files that do not open, are skipped.
struct FontFiles {
    QString kanjiGothic, kanjiGothicBold, kanjiMincho, kanjiMinchoBold;
    QString halfWidth, halfWidthBold;           // JIS X 0201: Roman and katakana
    QString halfWidthLatin, halfWidthLatinBold; // ISO 8859-1, for the tilde that JIS X 0201 lacks
    QStringList outlineGothic, outlineMincho;   // first that opens is used
    static FontFiles system();                  // the Debian locations
};

class GlyphPrinter {
  public:
    explicit GlyphPrinter(FontFiles files = FontFiles::system());
    ~GlyphPrinter();
    GlyphPrinter(const GlyphPrinter&) = delete;
    GlyphPrinter& operator=(const GlyphPrinter&) = delete;

    // Clears `cell` (16 x 16) to white and prints `text` on it in black, the text's top-left corner at
    // (ox, oy); what falls outside the cell is lost.
    void print(QImage& cell, const QString& text, Face face, bool bold, int ox, int oy);

    // A white 16 x 16 cell in the format print() expects.
    static QImage blankCell();

    // Whether the 16-dot bitmap fonts opened (else every character comes from the outline fonts).
    bool hasBitmapFonts();

  private:
    enum FontId {
        KanjiGothic,
        KanjiGothicBold,
        KanjiMincho,
        KanjiMinchoBold,
        Half,
        HalfBold,
        HalfLatin,
        HalfLatinBold,
        OutlineGothic,
        OutlineMincho,
        FontCount
    };
    struct Glyph {
        bool found = false;
        int left = 0, top = 0, width = 0, rows = 0;
        QVector<uint8_t> ink; // rows * width, 1 = black
    };

    const Glyph& glyph(FontId font, uint32_t code, bool embolden);
    bool load(FontId font);
    int drawChar(QImage& cell, const QString& ch, Face face, bool bold, int penX, int oy);
    static void blit(QImage& cell, const Glyph& g, int penX, int oy);

    struct Impl;
    std::unique_ptr<Impl> d;
    QHash<uint64_t, Glyph> m_cache;
};

} // namespace chimei
