#include "strip/chimeicell.h"

#include "companion/cp932.h"

#include <QStringView>
#include <algorithm>
#include <array>

namespace chimei {
namespace {

// Stand-in bytes for a character the code page lacks. 0xFF is neither a lead byte nor a trail byte, so a
// cell that takes one half of it never pairs it with a neighbour into some unrelated character.
constexpr char kForeignByte = char(0xFF);

// The code page 932 form of `text`, one entry per character: its bytes and, for a character the code
// page lacks, its own text.
struct Piece {
    QByteArray bytes;
    QString foreign;
};

QList<Piece> pieces(const QString& text) {
    QList<Piece> out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        const QString ch = text.mid(i, len);
        bool lossless = true;
        QByteArray bytes = cp932::encode(ch, &lossless);
        if (lossless)
            out.append({bytes, {}});
        else
            out.append({QByteArray(2, kForeignByte), ch});
        i += len;
    }
    return out;
}

} // namespace

QStringList cutCells(const QString& text) {
    const QList<Piece> ps = pieces(text);
    QByteArray bytes;
    QList<qsizetype> starts; // byte offset of each piece
    for (const Piece& p : ps) {
        starts.append(bytes.size());
        bytes.append(p.bytes);
    }
    QStringList cells;
    cells.reserve((bytes.size() + 1) / 2);
    qsizetype piece = 0;
    for (qsizetype at = 0; at < bytes.size(); at += 2) {
        while (piece + 1 < ps.size() && starts[piece + 1] <= at)
            ++piece;
        const Piece& p = ps[piece];
        if (!p.foreign.isEmpty() && starts[piece] == at)
            cells.append(p.foreign);
        else
            cells.append(cp932::decode(bytes.mid(at, 2)));
    }
    return cells;
}

int32_t byteLength(const QString& text) {
    int32_t n = 0;
    for (const Piece& p : pieces(text))
        n += int32_t(p.bytes.size());
    return n;
}

Layout layoutChimei(const QString& text, int16_t mode) {
    Layout l;
    const QStringList cells = cutCells(text);
    l.byteLength = byteLength(text);
    l.wholeCells = l.byteLength / 2;
    struct Row {
        int32_t first, pitch;
    };
    // Names of up to six cells are centred in the column, each cell counting 32 pixels.
    static constexpr std::array<Row, 7> kRows = {
        {{0, 0}, {80, 0}, {32, 96}, {16, 64}, {8, 48}, {4, 38}, {0, 32}}};
    if (l.wholeCells >= kScrollCells) {
        l.first = 0;
        l.pitch = kCellPitch;
        l.canvasHeight = kCellPitch * std::min(l.wholeCells, int32_t(kMaxCanvasCells));
        l.scrolls = true;
    } else {
        const Row r = (l.wholeCells == 2 && mode == 2) ? Row{48, 64} : kRows[size_t(l.wholeCells)];
        l.first = r.first;
        l.pitch = r.pitch;
    }
    for (qsizetype k = 0; k < cells.size(); ++k) {
        const int64_t y = int64_t(l.first) + int64_t(l.pitch) * k;
        if (y >= l.canvasHeight && l.pitch > 0) break; // below the canvas, never seen
        l.cells.append({cells[k], int32_t(y)});
    }
    return l;
}

uint16_t cellCode(const QString& cellText) {
    if (cellText.isEmpty()) return kNoCode;
    const qsizetype len = cellText.at(0).isHighSurrogate() && cellText.size() > 1 ? 2 : 1;
    bool lossless = true;
    const QByteArray b = cp932::encode(cellText.left(len), &lossless);
    if (!lossless) return kForeignCode;
    if (b.size() == 1) return uint16_t(uchar(b[0]));
    return uint16_t(uchar(b[0]) << 8 | uchar(b[1]));
}

bool isSingleByte(uint16_t code) {
    return code <= 0xFF;
}

bool isKanjiClass(uint16_t code) {
    return isSingleByte(code) || code >= 0x889F;
}

Face faceFor(int16_t fontMode, uint16_t code) {
    switch (fontMode) {
    case 1:
        return Face::Mincho;
    case 2:
        return isKanjiClass(code) ? Face::Gothic : Face::Mincho;
    case 3:
        return isKanjiClass(code) ? Face::Mincho : Face::Gothic;
    case 4:
        return (code >= 0x824F && code <= 0x829A) ? Face::Gothic : Face::Mincho;
    default:
        return Face::Gothic;
    }
}

CellForm cellForm(const QString& cellText, int16_t fontMode) {
    // Brackets, the tilde, the equals sign and the arrows become their vertical forms when turned on the
    // diagonal.
    static const QString kTurned = QStringLiteral("（）『』〔〕「」［］＜＞｛｝〈〉《》【】～＝→←⇒⇔");
    CellForm f{cellText, 0, 0, false};
    if (cellText.size() != 1) return f;
    const QChar c = cellText.at(0);
    if (c == QChar(0x30FC)) {
        // The long vowel mark stands upright in vertical writing; a turned one would lean the wrong way.
        f.printed = QString(QChar(0x4E28));
    } else if (c == QChar(0x7533) || c == QChar(0x5C71)) {
        // 申 and 山 sit one pixel left of centre in the Gothic face.
        if (fontMode == 0 || fontMode == 2) f.ox = 1;
    } else if (kTurned.contains(c)) {
        f.transposed = true;
    } else if (c == QChar(0x3002) || c == QChar(0x3001)) {
        // The full stop and comma move from the lower left to the upper right, where vertical writing
        // puts them.
        f.ox = 10;
        f.oy = -10;
    }
    return f;
}

void sampleGlyph(const QImage& glyph, bool transposed, QImage& canvas, int x, int y, QRgb dot) {
    const int rows = std::min(glyph.height(), kGlyphSize);
    const int cols = std::min(glyph.width(), kGlyphSize);
    for (int gy = 0; gy < rows; ++gy) {
        for (int gx = 0; gx < cols; ++gx) {
            if ((glyph.pixel(gx, gy) & 0xFFFFFF) != 0) continue;
            const int cx = x + kDotPitch * (transposed ? gy : gx);
            const int cy = y + kDotPitch * (transposed ? gx : gy);
            if (cx < 0 || cy < 0 || cx >= canvas.width() || cy >= canvas.height()) continue;
            canvas.setPixel(cx, cy, dot);
        }
    }
}

} // namespace chimei
