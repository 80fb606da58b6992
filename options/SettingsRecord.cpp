/*
 * Turns a settings record into the bytes of the settings file and back. Two field-list templates
 * and a cell loop name the fields once, in file order; run with a Writer they append to a byte
 * array, run with a Reader they fill the record. Numbers are stored little-endian in two or four
 * bytes, a text as a 16-bit byte count and its encoded bytes. Nothing in the file marks a field,
 * so order and width are the format: moving, inserting or widening one shifts what follows it in
 * existing files.
 */
#include "options/SettingsRecord.h"

#include "companion/cp932.h"

#include <QtEndian>

namespace {

// Tells the UTF-8 form of a text from the code page 932 form; encoder and decoder must agree on
// it.
const QByteArray kUtf8Mark("\xEF\xBB\xBF");

class Writer {
  public:
    void i16(int16_t v) { put(qToLittleEndian(v)); }
    void i32(int32_t v) { put(qToLittleEndian(v)); }
    void text(const QString& s) {
        const QByteArray b = encodeSettingsText(s);
        // The count is in encoded bytes, not characters, and takes the low 16 bits of the size:
        // 40000 bytes are stored as -25536, which the Reader turns back into 40000. 65535 is the
        // largest size the field can express.
        i16(int16_t(uint16_t(b.size())));
        m_out.append(b);
    }
    QByteArray bytes() const { return m_out; }

  private:
    template <typename T> void put(T v) { m_out.append(reinterpret_cast<const char*>(&v), sizeof v); }
    QByteArray m_out;
};

// Reads fields in order until the input runs out; from then on every read leaves its field alone.
class Reader {
  public:
    explicit Reader(const QByteArray& in) : m_in(in) {}
    void i16(int16_t& v) { get(v); }
    void i32(int32_t& v) { get(v); }
    void text(QString& s) {
        int16_t rawLength = 0;
        // Kept so that a text cut short gives back its count too, leaving the position at the
        // start of the field.
        const qsizetype start = m_pos;
        if (!get(rawLength)) return;
        const auto n = qsizetype(uint16_t(rawLength));
        if (m_in.size() - m_pos < n) { // the text runs past the end: the file is cut short here
            m_pos = start;
            // Ends reading for good; otherwise the next i16 would take this text's count bytes for
            // its own value.
            m_ended = true;
            return;
        }
        s = decodeSettingsText(m_in.mid(m_pos, n));
        m_pos += n;
    }
    bool complete() const { return !m_ended; }

  private:
    // Assigns v only when the whole value is there. Once m_ended is set it stays set, so a later,
    // smaller field cannot pick up leftover bytes.
    template <typename T> bool get(T& v) {
        if (m_ended || m_in.size() - m_pos < qsizetype(sizeof(T))) {
            m_ended = true;
            return false;
        }
        v = qFromLittleEndian<T>(m_in.constData() + m_pos);
        m_pos += qsizetype(sizeof(T));
        return true;
    }
    // Held by reference: the array must outlive the Reader, as it does within decodeSettings.
    const QByteArray& m_in;
    qsizetype m_pos = 0;
    bool m_ended = false;
};

// One field list for both directions, so writing and reading can never disagree on the layout.
// Blocks 1 to 5, the options up to the sound page.
template <typename IO, typename R> void fieldsThroughSound(IO& io, R& r) {
    io.text(r.folders.fareFolder);
    io.text(r.folders.announcementFolder);

    // For writing, R is a const record and auto& gives a const block; for reading, the same line
    // gives one that can be assigned.
    auto& p = r.panel;
    io.i16(p.labelsShown);
    // The arrays have a fixed length, so no count goes into the file; changing an array's size
    // changes the layout.
    for (auto& c : p.labelColor)
        io.i32(c);
    io.i16(p.labelStyle);
    io.i16(p.twoDigits);
    io.i16(p.autoAssign);
    io.i16(p.individual);
    io.i16(p.offBuiltIn);
    io.i16(p.offUser);
    io.i16(p.on1BuiltIn);
    io.i16(p.on1User);
    io.i16(p.on2BuiltIn);
    io.i16(p.on2User);
    for (auto& f : p.panelFile)
        io.text(f);

    auto& d = r.digits;
    io.i32(d.backColor);
    io.i32(d.baseForeColor);
    io.i32(d.degitForeColor);
    io.i16(d.stopOrderShown);
    io.i16(d.stopOrderCell);
    io.i16(d.stopOrderFromZero);
    io.i16(d.ticketShown);
    io.i16(d.ticketCell);
    io.i16(d.routeShown);
    io.i16(d.routeCell);
    io.i16(d.columnShown);
    io.i16(d.column);
    io.i16(d.columnCell);

    auto& n = r.stopName;
    io.i32(n.backColor);
    io.i32(n.dotColor);
    io.i16(n.fontMode);
    io.i16(n.bold);

    auto& s = r.sound;
    io.text(s.routeSound);
    io.text(s.resetSound);
    io.i16(s.stepFixed);
    io.i16(s.stepByColumn);
    io.i16(s.stepSync);
    io.i16(s.stepAsync);
    io.text(s.stepSound);
    io.i16(s.stepColumn);
    for (auto& f : s.stepSoundByValue)
        io.text(f);
    io.i16(s.chimeFixed);
    io.i16(s.chimeByFlag);
    io.i16(s.chimeSync);
    io.i16(s.chimeAsync);
    io.text(s.chimeSound);
    for (auto& f : s.chimeSoundByFlag)
        io.text(f);
}

// Blocks 6 to 9.
template <typename IO, typename R> void fieldsAfterSound(IO& io, R& r) {
    auto& v = r.preview;
    io.i16(v.inUse);
    io.text(v.plugin);
    io.i16(v.systemDate);
    io.i16(v.heldDate);
    io.i16(v.fixedDate);
    io.text(v.fixedDateText);

    auto& c = r.controlPanel;
    io.i16(c.entryMode);
    io.i32(c.scrollSpeed);
    io.i32(c.scrollWait);
    io.i16(c.lateNight);
    io.i16(c.previewOpen);
    io.i32(c.left);
    io.i32(c.top);

    io.i32(r.board.Left);
    io.i32(r.board.Top);

    for (auto& col : r.customColors)
        io.i32(col);
}

// Each cell takes six bytes, three 16-bit numbers, with the cells following one another directly.
template <typename IO, typename R> void cells(IO& io, R& r) {
    for (auto& cell : r.cells) {
        io.i16(cell.Shift);
        io.i16(cell.ZeroMode);
        io.i16(cell.FillZero);
    }
}

} // namespace

QByteArray encodeSettingsText(const QString& text) {
    bool lossless = true;
    const QByteArray sjis = cp932::encode(text, &lossless);
    if (lossless) return sjis;
    return kUtf8Mark + text.toUtf8();
}

QString decodeSettingsText(const QByteArray& bytes) {
    if (bytes.startsWith(kUtf8Mark)) {
        const QString text = QString::fromUtf8(bytes.mid(kUtf8Mark.size()));
        // A replacement character means the bytes behind the mark were not valid UTF-8, so the
        // whole input, mark included, is read as code page 932 instead.
        if (!text.contains(QChar::ReplacementCharacter)) return text;
    }
    return cp932::decode(bytes);
}

QByteArray encodeSettings(const SettingsRecord& record) {
    Writer w;
    fieldsThroughSound(w, record);
    fieldsAfterSound(w, record);
    w.i16(kFareCells);
    cells(w, record);
    return w.bytes();
}

// Fields before a cut are already overwritten when this returns false; the record is then a mix of
// file values and the values it came with.
bool decodeSettings(const QByteArray& bytes, SettingsRecord& record) {
    Reader r(bytes);
    fieldsThroughSound(r, record);
    fieldsAfterSound(r, record);
    int16_t cellCount = 0; // always 60 entries follow, whatever the file says
    // Read for its two bytes, which brings the position to the first cell.
    r.i16(cellCount);
    cells(r, record);
    return r.complete();
}

// The result is exactly the beginning of what encodeSettings gives, so decodeSettings reads it,
// keeps the caller's later fields and returns false.
QByteArray encodeSettingsThroughSound(const SettingsRecord& record) {
    Writer w;
    fieldsThroughSound(w, record);
    return w.bytes();
}
