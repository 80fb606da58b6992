/*
 * Prints a cell's text by moving a pen across a 16 x 16 image: print clears the image and passes
 * one character at a time to drawChar, which chooses a font and a code, fetches the pattern
 * through glyph and stamps it with blit. Font files are opened on first use and kept in Impl,
 * while rendered patterns stay in m_cache. Bitmap faces are looked up by JIS code or single byte,
 * outline faces by Unicode, so a fallback has to switch codes along with fonts. Lookups change
 * both stores without a lock, so one printer must not be used from two threads at once.
 */
#include "strip/glyphprinter.h"

#include "companion/cp932.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>

namespace chimei {
namespace {

constexpr int kBaseline = 14; // the 16-dot faces put the baseline 14 pixels below the cell's top
constexpr int kFullAdvance = 16;
constexpr int kHalfAdvance = 8;
// The same mark under both indexings: this one for the bitmap faces, kGeta for the outline faces.
constexpr uint16_t kGetaJis = 0x222E; // 〓
constexpr char16_t kGeta = 0x3013;
constexpr QRgb kInk = 0xFF000000;
constexpr QRgb kPaper = 0xFFFFFFFF;

} // namespace

// Each lead byte covers two JIS rows, with trails from 0x9F up belonging to the second. For
// 0x889F, lead 0x88 gives row 0x2F, the trail moves it to 0x30 and column 0x21, so the result is
// 0x3021.
uint16_t shiftJisToJis(uint16_t sjis) {
    int lead = sjis >> 8;
    const int trail = sjis & 0xFF;
    if (!cp932::isLeadByte(uchar(lead)) || trail < 0x40 || trail > 0xFC || trail == 0x7F) return 0;
    // Leads from 0xE0 continue where 0x9F stopped; closing the gap keeps the row formula linear.
    if (lead >= 0xE0) lead -= 0x40;
    int row = (lead - 0x81) * 2 + 0x21;
    int col = 0;
    if (trail >= 0x9F) {
        ++row;
        col = trail - 0x9F + 0x21;
    } else {
        // Trail 0x7F is never used, so later trails shift down by one: 0x7E gives column 0x5F and
        // 0x80 gives 0x60.
        col = trail - 0x40 + 0x21 - (trail > 0x7F ? 1 : 0);
    }
    // Leads from 0xF0 on end up here, since 0xEF already reaches row 0x7E.
    if (row > 0x7E) return 0;
    return uint16_t(row << 8 | col);
}

// Only builds the paths; whether a file exists shows when Impl::open tries it.
FontFiles FontFiles::system() {
    const QString misc = QStringLiteral("/usr/share/fonts/X11/misc/");
    FontFiles f;
    f.kanjiGothic = misc + "shnmk16.pcf.gz";
    f.kanjiGothicBold = misc + "shnmk16b.pcf.gz";
    f.kanjiMincho = misc + "shnmk16min.pcf.gz";
    f.kanjiMinchoBold = misc + "shnmk16minb.pcf.gz";
    f.halfWidth = misc + "shnm8x16r.pcf.gz";
    f.halfWidthBold = misc + "shnm8x16rb.pcf.gz";
    f.halfWidthLatin = misc + "shnm8x16a.pcf.gz";
    f.halfWidthLatinBold = misc + "shnm8x16ab.pcf.gz";
    f.outlineGothic = {QStringLiteral("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"),
                       QStringLiteral("/usr/share/fonts/truetype/fonts-japanese-gothic.ttf")};
    f.outlineMincho = {QStringLiteral("/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"),
                       QStringLiteral("/usr/share/fonts/truetype/fonts-japanese-mincho.ttf")};
    return f;
}

struct GlyphPrinter::Impl {
    FontFiles files;
    FT_Library library = nullptr;
    std::array<FT_Face, FontCount> faces{};
    // Tells a font that failed to open from one not yet asked for; both have a null face.
    std::array<bool, FontCount> tried{};

    ~Impl() {
        // Faces belong to the library, so they must be released before it.
        for (FT_Face f : faces)
            if (f) FT_Done_Face(f);
        if (library) FT_Done_FreeType(library);
    }

    QStringList pathsOf(FontId font) const {
        switch (font) {
        case KanjiGothic:
            return {files.kanjiGothic};
        case KanjiGothicBold:
            return {files.kanjiGothicBold};
        case KanjiMincho:
            return {files.kanjiMincho};
        case KanjiMinchoBold:
            return {files.kanjiMinchoBold};
        case Half:
            return {files.halfWidth};
        case HalfBold:
            return {files.halfWidthBold};
        case HalfLatin:
            return {files.halfWidthLatin};
        case HalfLatinBold:
            return {files.halfWidthLatinBold};
        case OutlineGothic:
            return files.outlineGothic;
        case OutlineMincho:
            return files.outlineMincho;
        case FontCount:
            break;
        }
        return {};
    }

    // Returns the face, or null if no path gives a usable one. The attempt is marked before it is
    // made, so a failure is remembered and the disk is not searched again for each character.
    FT_Face open(FontId font) {
        if (tried[font]) return faces[font];
        tried[font] = true;
        if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
        const bool outline = font == OutlineGothic || font == OutlineMincho;
        for (const QString& path : pathsOf(font)) {
            if (path.isEmpty()) continue;
            FT_Face f = nullptr;
            if (FT_New_Face(library, path.toLocal8Bit().constData(), 0, &f) != 0) continue;
            const bool ok = outline ? (FT_Select_Charmap(f, FT_ENCODING_UNICODE) == 0 &&
                                       FT_Set_Pixel_Sizes(f, 0, kGlyphSize) == 0)
                                    // The bitmap faces are indexed by their own code (JIS row << 8 |
                                    // column, or the byte), which is their first charmap.
                                    : (f->num_charmaps > 0 && FT_Set_Charmap(f, f->charmaps[0]) == 0);
            if (ok) {
                faces[font] = f;
                break;
            }
            // A file that opened but lacks the needed charmap or size is closed, and the next path
            // gets its turn.
            FT_Done_Face(f);
        }
        return faces[font];
    }
};

GlyphPrinter::GlyphPrinter(FontFiles files) : d(std::make_unique<Impl>()) {
    d->files = std::move(files);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
GlyphPrinter::~GlyphPrinter() = default;

QImage GlyphPrinter::blankCell() {
    QImage cell(kGlyphSize, kGlyphSize, QImage::Format_RGB32);
    cell.fill(kPaper);
    return cell;
}

bool GlyphPrinter::hasBitmapFonts() {
    // Bold files are not required, as drawChar can embolden the regular faces.
    return d->open(KanjiGothic) && d->open(KanjiMincho) && d->open(Half);
}

bool GlyphPrinter::load(FontId font) {
    return d->open(font) != nullptr;
}

// Misses are cached too, with found false. The reference is good only until the next call, because
// inserting into the hash may move its entries; callers finish with one glyph before asking for
// another.
const GlyphPrinter::Glyph& GlyphPrinter::glyph(FontId font, uint32_t code, bool embolden) {
    // The code fills the low 32 bits, the bold flag is bit 32 and the font starts at bit 40, so no
    // two requests share a key.
    const uint64_t key = uint64_t(font) << 40 | uint64_t(embolden) << 32 | code;
    auto it = m_cache.find(key);
    if (it != m_cache.end()) return *it;
    Glyph g;
    FT_Face f = d->open(font);
    const FT_UInt index = f ? FT_Get_Char_Index(f, code) : 0;
    const bool outline = font == OutlineGothic || font == OutlineMincho;
    const FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | (outline ? FT_LOAD_MONOCHROME : 0);
    // Index 0 is FreeType's missing glyph; skipping it lets drawChar try another font instead of
    // printing a placeholder box.
    if (index != 0 && FT_Load_Glyph(f, index, flags) == 0) {
        const FT_Bitmap& bm = f->glyph->bitmap;
        g.found = true;
        g.left = f->glyph->bitmap_left;
        g.top = f->glyph->bitmap_top;
        g.rows = int(bm.rows);
        // Bold without a bold file is the pattern struck twice, one pixel apart.
        g.width = int(bm.width) + (embolden ? 1 : 0);
        g.ink.fill(0, g.rows * g.width);
        for (int y = 0; y < int(bm.rows); ++y) {
            const unsigned char* row = bm.buffer + qsizetype(y) * bm.pitch;
            for (int x = 0; x < int(bm.width); ++x) {
                // Mono rows are packed with the leftmost pixel in the highest bit: x = 10 reads
                // byte 1, shifted right by 5. Other bitmaps are cut at half intensity.
                const bool on =
                    bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x] >= 128;
                if (!on) continue;
                g.ink[y * g.width + x] = 1;
                // Stays within the row even at the last x, because width was enlarged by one.
                if (embolden) g.ink[y * g.width + x + 1] = 1;
            }
        }
    }
    return *m_cache.insert(key, g);
}

void GlyphPrinter::blit(QImage& cell, const Glyph& g, int penX, int oy) {
    // FreeType's top counts upwards from the baseline, image rows downwards: a glyph with top 12
    // and oy 0 starts at row 2.
    const int top = oy + kBaseline - g.top;
    const int left = penX + g.left;
    for (int y = 0; y < g.rows; ++y) {
        const int cy = top + y;
        if (cy < 0 || cy >= cell.height()) continue;
        for (int x = 0; x < g.width; ++x) {
            const int cx = left + x;
            // Blank pixels are skipped rather than painted white, so a glyph never erases its
            // neighbour's ink.
            if (cx < 0 || cx >= cell.width() || !g.ink[y * g.width + x]) continue;
            cell.setPixel(cx, cy, kInk);
        }
    }
}

// Prints one character with its left edge at penX; returns its advance.
int GlyphPrinter::drawChar(QImage& cell, const QString& ch, Face face, bool bold, int penX, int oy) {
    const bool gothic = face == Face::Gothic;
    // A bold face comes from its own file when there is one, else from the regular face struck twice.
    auto bitmap = [&](FontId regular, FontId boldId, uint32_t code) -> const Glyph& {
        if (bold && load(boldId)) return glyph(boldId, code, false);
        return glyph(regular, code, bold);
    };
    auto outline = [&](char32_t ucs) -> const Glyph& {
        FontId id = gothic ? OutlineGothic : OutlineMincho;
        // The other face steps in when this one's file cannot be loaded, not when it merely lacks
        // the character.
        if (!load(id)) id = gothic ? OutlineMincho : OutlineGothic;
        return glyph(id, uint32_t(ucs), bold);
    };
    auto kanji = [&](uint16_t jis) -> const Glyph& {
        return gothic ? bitmap(KanjiGothic, KanjiGothicBold, jis) : bitmap(KanjiMincho, KanjiMinchoBold, jis);
    };
    // A full-width character from the bitmap face, the outline face, or the geta mark.
    auto full = [&](uint16_t jis, char32_t ucs) {
        // A zero code, meaning no JIS position, goes straight to the outline face.
        const Glyph* g = jis ? &kanji(jis) : nullptr;
        if (!g || !g->found) g = &outline(ucs);
        if (!g->found) g = &kanji(kGetaJis);
        if (!g->found) g = &outline(kGeta);
        blit(cell, *g, penX, oy);
        return kFullAdvance;
    };

    const char32_t ucs = ch.size() == 2 ? QChar::surrogateToUcs4(ch.at(0), ch.at(1)) : ch.at(0).unicode();
    bool lossless = true;
    const QByteArray bytes = cp932::encode(ch, &lossless);
    if (!lossless) {
        // The undecodable half of a split character: the fonts have nothing for it.
        if (ucs == 0xFFFD) return kHalfAdvance;
        return full(0, ucs);
    }
    if (bytes.size() == 2) return full(shiftJisToJis(uint16_t(uchar(bytes[0]) << 8 | uchar(bytes[1]))), ucs);

    const uchar b = uchar(bytes[0]);
    // JIS X 0201 puts the overline where ASCII has the tilde; the tilde comes from the Latin face.
    const Glyph& g = b == 0x7E ? bitmap(HalfLatin, HalfLatinBold, b) : bitmap(Half, HalfBold, b);
    // Codes up to 0x20 and 0x7F stay blank if the bitmap face lacks them; other bytes try the
    // outline face. The pen advances 8 in every case.
    if (g.found)
        blit(cell, g, penX, oy);
    else if (b > 0x20 && b != 0x7F)
        blit(cell, outline(ucs), penX, oy);
    return kHalfAdvance;
}

void GlyphPrinter::print(QImage& cell, const QString& text, Face face, bool bold, int ox, int oy) {
    if (cell.size() != QSize(kGlyphSize, kGlyphSize) || cell.format() != QImage::Format_RGB32)
        cell = blankCell();
    else
        cell.fill(kPaper);
    int pen = ox;
    // Two half-width characters print at pens 0 and 8; the pen then reaches 16 and the rest is
    // dropped.
    for (qsizetype i = 0; i < text.size() && pen < kGlyphSize;) {
        const qsizetype len =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        pen += drawChar(cell, text.mid(i, len), face, bold, pen, oy);
        i += len;
    }
}

} // namespace chimei
