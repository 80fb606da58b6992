#include "tools/gtfsfeed.h"

#include "companion/runtimeerror.h"
#include "companion/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace gtfs {

namespace {
int g_japanese = -1; // not yet known
} // namespace

bool japanese() {
    if (g_japanese < 0) g_japanese = QLocale::system().language() == QLocale::Japanese;
    return g_japanese;
}

void setJapanese(bool japanese) {
    g_japanese = japanese;
}

QString failureText(int code) {
    switch (code) {
    case rterr::kFileNotFound:
        return say("no such file", "ファイルがありません");
    case rterr::kPathNotFound:
        return say("no such folder", "フォルダーがありません");
    case rterr::kDiskFull:
        return say("the disk is full", "ディスクがいっぱいです");
    case rterr::kPermissionDenied:
        return say("not allowed (read-only file, folder or file system)",
                   "許可されていません（読み取り専用のファイル、フォルダー、またはファイルシステム）");
    case rterr::kDeviceIo:
        return say("input/output error", "入出力エラーです");
    case rterr::kOutOfMemory:
        return say("out of memory", "メモリが足りません");
    default:
        return say("not a regular file, or not to be opened", "通常のファイルではないか、開けません");
    }
}

QString say(const char* english, const char* japaneseText) {
    return japanese() ? QString::fromUtf8(japaneseText) : QString::fromUtf8(english);
}

QString Error::text() const {
    if (file.isEmpty()) return message;
    if (line > 0)
        return say("%1, line %2: %3", "%1 の %2 行目: %3").arg(file, QString::number(line), message);
    return say("%1: %2", "%1: %2").arg(file, message);
}

namespace {

Error makeError(const QString& file, int line, const QString& message) {
    return Error{file, line, message};
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Characters that end an unquoted value.
struct Stops {
    bool at[256] = {};
    constexpr Stops() { at[size_t(',')] = at[size_t('\n')] = at[size_t('\r')] = true; }
};
constexpr Stops kStops;

// Equality of two short values (ids), without a library call per line of a large file.
inline bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return false;
    return true;
}

std::string_view trimmedBoth(const char* from, const char* to) {
    while (from < to && isBlank(*from))
        ++from;
    return trimmed(std::string_view(from, size_t(to - from)));
}

// Reads the records of RFC 4180 text one by one. Unquoted values lose the blanks around them; a quoted
// value is taken as it stands, and one that held doubled quotes is rebuilt in `store`. The text may be a
// piece of a file that goes on past `end` (`last` false): a record that the piece cuts short is not
// taken but answered with More, the reader back at the record's start, to be read again once the piece
// reaches further.
class CsvReader {
  public:
    CsvReader(const char* begin, const char* end, bool last, std::deque<std::string>* store)
        : m_p(begin), m_end(end), m_last(last), m_store(store) {}

    enum Result { Record, Skipped, End, More };

    // The piece was moved or went on: `begin` is where the reader stood in it.
    void moved(const char* begin, const char* end, bool last) {
        m_p = begin;
        m_end = end;
        m_last = last;
    }
    const char* position() const { return m_p; }
    int line() const { return m_line; }
    // Past lines read elsewhere, `next` just after the end of the last.
    void skipLine(const char* next) { skipLines(next, 1); }
    void skipLines(const char* next, int lines) {
        m_p = next;
        m_line += lines;
    }

    // The next record into `fields`; End at the end of the text or on an error (then `error` is set).
    // When `keep` is given, the value at `keyField` is offered to it as soon as it is read, and a record
    // it refuses is Skipped without reading the rest (or with no values at all when it has no such field).
    Result next(std::vector<std::string_view>* fields, int* startLine, QString* error, int keyField = -1,
                const std::function<bool(std::string_view)>* keep = nullptr) {
        fields->clear();
        if (m_p >= m_end) return m_last ? End : More;
        const char* const start = m_p;
        const int startAt = m_line;
        const size_t stored = m_store->size();
        const auto cut = [&] {
            m_p = start;
            m_line = startAt;
            m_store->resize(stored);
            fields->clear();
            return More;
        };
        *startLine = m_line;
        bool skipping = false;
        for (;;) {
            // The scan works on a local pointer: through the member, every step would be a store.
            const char* p = m_p;
            const char* const end = m_end;
            while (p < end && isBlank(*p))
                ++p;
            m_p = p;
            if (p < end && *p == '"') {
                const Quoted q = quoted(fields, error);
                if (q == Quoted::Failed) return End;
                if (q == Quoted::Cut) return cut();
            } else {
                const char* from = p;
                while (p < end && !kStops.at[static_cast<unsigned char>(*p)])
                    ++p;
                m_p = p;
                fields->push_back(trimmed(std::string_view(from, size_t(p - from))));
            }
            if (!skipping && keep && int(fields->size()) == keyField + 1 && !(*keep)(fields->back()))
                skipping = true;
            if (m_p >= m_end) {
                if (!m_last) return cut();
                break;
            }
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            // A CR at the piece's end may be the first half of a CR LF.
            if (*m_p == '\r' && m_p + 1 >= m_end && !m_last) return cut();
            endLine();
            break;
        }
        if (keep && int(fields->size()) <= keyField && !(*keep)(std::string_view())) skipping = true;
        return skipping ? Skipped : Record;
    }

  private:
    enum class Quoted { Done, Failed, Cut };

    void endLine() {
        if (*m_p == '\r' && m_p + 1 < m_end && m_p[1] == '\n') ++m_p;
        ++m_p;
        ++m_line;
    }

    Quoted quoted(std::vector<std::string_view>* fields, QString* error) {
        const int openLine = m_line;
        const char* from = ++m_p;
        std::string* rebuilt = nullptr;
        for (;;) {
            const char* q = static_cast<const char*>(std::memchr(m_p, '"', size_t(m_end - m_p)));
            if (!q) {
                if (!m_last) return Quoted::Cut;
                *error = say("a quoted value is never closed", "引用符で始まる値が閉じていません");
                m_errorLine = openLine;
                return Quoted::Failed;
            }
            countLines(m_p, q);
            if (q + 1 < m_end && q[1] == '"') {
                if (!rebuilt) rebuilt = &m_store->emplace_back();
                rebuilt->append(from, size_t(q + 1 - from));
                m_p = from = q + 2;
                continue;
            }
            if (rebuilt) {
                rebuilt->append(from, size_t(q - from));
                fields->push_back(*rebuilt);
            } else {
                fields->push_back(std::string_view(from, size_t(q - from)));
            }
            m_p = q + 1;
            while (m_p < m_end && isBlank(*m_p))
                ++m_p;
            if (m_p < m_end && *m_p != ',' && *m_p != '\n' && *m_p != '\r') {
                *error = say("text after a closing quote", "閉じた引用符の後に文字があります");
                m_errorLine = m_line;
                return Quoted::Failed;
            }
            return Quoted::Done;
        }
    }

    void countLines(const char* from, const char* to) {
        for (const char* c = from; c < to; ++c)
            if (*c == '\n' || (*c == '\r' && (c + 1 >= to || c[1] != '\n'))) ++m_line;
    }

    const char* m_p;
    const char* m_end;
    bool m_last;
    std::deque<std::string>* m_store;
    int m_line = 1;

  public:
    int m_errorLine = 0;
};

bool blankRecord(const std::vector<std::string_view>& fields) {
    return fields.size() == 1 && fields[0].empty();
}

constexpr int kTracked = 32; // commas a line's fields are found by

// The ends of the lines of a text, found 64 bytes at a time, with whether a line holds a quote or a lone
// CR (then it is not a line of plain values).
class LineEnds {
  public:
    LineEnds(const char* begin, const char* end) : m_end(end), m_base(begin) { load(); }

    // The '\n' that ends the line starting at `p` (or the end of the text); `plain` false when a quote or a
    // lone CR comes before it. `p` may lie before the chunk looked at last (a record the reader took can
    // end at a lone CR well before the '\n' found) or well past it (after lines passed over in a run).
    const char* find(const char* p, bool* plain) {
        if (p < m_base || p >= m_base + 64) {
            m_base = p;
            load();
        }
        uint64_t from = ~0ULL << (p - m_base);
        bool odd = false;
        for (;;) {
            const uint64_t nl = m_nl & from;
            if (nl) {
                const int j = __builtin_ctzll(nl);
                *plain = !odd && !(m_odd & from & ((1ULL << j) - 1));
                return m_base + j;
            }
            odd = odd || (m_odd & from);
            if (m_base + 64 >= m_end) {
                *plain = !odd;
                return m_end;
            }
            next();
            from = ~0ULL;
        }
    }

  private:
    void next() {
        m_base += 64;
        load();
    }
    void load() {
        m_nl = m_odd = 0;
        uint64_t cr = 0;
#if defined(__SSE2__)
        if (m_end - m_base >= 64) {
            const __m128i newline = _mm_set1_epi8('\n');
            const __m128i quote = _mm_set1_epi8('"');
            const __m128i ret = _mm_set1_epi8('\r');
            for (int k = 0; k < 4; ++k) {
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_base + 16 * k));
                m_nl |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, newline)))) << (16 * k);
                m_odd |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, quote)))) << (16 * k);
                cr |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, ret)))) << (16 * k);
            }
        } else
#endif
        {
            const int n = int(std::min<ptrdiff_t>(64, m_end - m_base));
            for (int i = 0; i < n; ++i) {
                m_nl |= uint64_t(m_base[i] == '\n') << i;
                m_odd |= uint64_t(m_base[i] == '"') << i;
                cr |= uint64_t(m_base[i] == '\r') << i;
            }
        }
        // A CR is odd unless a '\n' follows it; one at the chunk's last byte is looked at directly.
        uint64_t lone = cr & ~(m_nl >> 1);
        if ((lone >> 63) && m_base + 64 < m_end && m_base[64] == '\n') lone &= ~(1ULL << 63);
        m_odd |= lone;
    }

    const char* m_end;
    const char* m_base;
    uint64_t m_nl = 0;
    uint64_t m_odd = 0;
};

// The bytes of 64 of the text that tell its lines apart: line feeds, commas, and what makes a line more
// than plain values (a quote, a CR that no line feed follows).
struct Chunk {
    uint64_t nl = 0;
    uint64_t comma = 0;
    uint64_t odd = 0;
};

// A CR is odd unless a '\n' follows it; one at the chunk's last byte is looked at directly.
inline uint64_t loneCrs(uint64_t cr, uint64_t nl, const char* base, const char* end) {
    uint64_t lone = cr & ~(nl >> 1);
    if ((lone >> 63) && base + 64 < end && base[64] == '\n') lone &= ~(1ULL << 63);
    return lone;
}

// The fields a run's key may stand in (0 for the first) to be passed over quickly; a key further on is
// read line by line.
constexpr int kRunFields = 4;
// How far past a chunk's start its lines' keys are read: the chunk and a key of 64 bytes.
constexpr ptrdiff_t kRunReach = 64 + 64;

using KeepFn = std::function<bool(std::string_view)>;

// The key of a run of lines with the comma after it, as words of eight bytes that a line's bytes are
// compared with a word at a time.
struct RunKey {
    int field = -1;
    int words = 0;
    size_t size = 0; // the key's bytes and its comma
    uint64_t word[8] = {};
    uint64_t mask[8] = {};

    // False for a key that runs are not passed over by: an empty one, one of more than 63 bytes, one
    // too far along its line.
    bool set(std::string_view key, int keyField) {
        field = -1;
        if (key.empty() || key.size() + 1 > 64 || keyField < 0 || keyField >= kRunFields) return false;
        size = key.size() + 1;
        char bytes[64] = {};
        char ones[64] = {};
        std::memcpy(bytes, key.data(), key.size());
        bytes[key.size()] = ',';
        std::memset(ones, 0xFF, size);
        words = int((size + 7) / 8);
        for (int w = 0; w < words; ++w) {
            std::memcpy(&word[w], bytes + 8 * w, 8);
            std::memcpy(&mask[w], ones + 8 * w, 8);
        }
        field = keyField;
        return true;
    }
    // The key of `size` bytes at `s`, its comma after it, when the text may be read up to `s` + 64 and
    // its size in words is `words` already.
    void setInText(const char* s, size_t keySize) {
        size = keySize + 1;
        const int last = int(keySize / 8); // the word that holds the comma
        for (int w = 0; w < last; ++w) {
            std::memcpy(&word[w], s + 8 * w, 8);
            mask[w] = ~0ULL;
        }
        const size_t left = size - 8 * size_t(last);
        mask[last] = left == 8 ? ~0ULL : (1ULL << (8 * left)) - 1;
        std::memcpy(&word[last], s + 8 * last, 8);
        word[last] &= mask[last];
    }
    // The key itself, without its comma.
    std::string_view key() const { return std::string_view(reinterpret_cast<const char*>(word), size - 1); }
    // Not 0 where the bytes at `s` are not the key and its comma; the words that hold them are read whole.
    uint64_t differ(const char* s) const {
        uint64_t x;
        std::memcpy(&x, s, 8);
        uint64_t d = (x ^ word[0]) & mask[0];
        for (int w = 1; w < words; ++w) {
            std::memcpy(&x, s + 8 * w, 8);
            d |= (x ^ word[w]) & mask[w];
        }
        return d;
    }
};

// The bits set, without the instruction that not every processor has.
inline int bitCount(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((x * 0x0101010101010101ULL) >> 56);
}

// Byte by byte, for any processor.
struct PlainScan {
    static int count(uint64_t x) { return bitCount(x); }
    template <bool commas> static Chunk load(const char* base, const char* end) {
        Chunk c;
        uint64_t cr = 0;
        for (int i = 0; i < 64; ++i) {
            const char b = base[i];
            c.nl |= uint64_t(b == '\n') << i;
            if (commas) c.comma |= uint64_t(b == ',') << i;
            c.odd |= uint64_t(b == '"') << i;
            cr |= uint64_t(b == '\r') << i;
        }
        c.odd |= loneCrs(cr, c.nl, base, end);
        return c;
    }
};

#if defined(__SSE2__)
inline uint64_t bytesEqual16(__m128i b, char c) {
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(c))));
}

struct Sse2Scan {
    static int count(uint64_t x) { return bitCount(x); }
    template <bool commas> static Chunk load(const char* base, const char* end) {
        Chunk c;
        uint64_t cr = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * k));
            c.nl |= bytesEqual16(b, '\n') << (16 * k);
            if (commas) c.comma |= bytesEqual16(b, ',') << (16 * k);
            c.odd |= bytesEqual16(b, '"') << (16 * k);
            cr |= bytesEqual16(b, '\r') << (16 * k);
        }
        c.odd |= loneCrs(cr, c.nl, base, end);
        return c;
    }
};
#endif

// The sum of two words and a carry in, the carry out left in `carry` (the intrinsic for it leaves the
// sum in memory, in the loop's longest chain).
inline uint64_t addWithCarry(uint64_t a, uint64_t b, unsigned char* carry) {
    const uint64_t sum = a + b;
    const uint64_t total = sum + *carry;
    *carry = (sum < a) | (total < sum);
    return total;
}

// Where the keys of a chunk's lines start, for a key past the first field: a carry is let run from each
// line start, then from each comma after, through the bytes that are neither commas nor line feeds,
// once per field before the key. A search that reaches a line feed first marks a line short of the key's
// field, which the pass stops at. The carries and fields that go on into the next chunk are kept in
// `carry` and `fieldIn`.
template <int field>
inline __attribute__((always_inline)) uint64_t keyStarts(uint64_t starts, uint64_t nl, uint64_t comma,
                                                         unsigned char* carry, uint64_t* fieldIn,
                                                         uint64_t* stop) {
    uint64_t keys = starts;
    const uint64_t ends = comma | nl;
    for (int k = 0; k < field; ++k) {
        const uint64_t found = addWithCarry(~ends, keys, &carry[k]) & ends;
        *stop |= found & nl;
        const uint64_t commas = found & comma;
        keys = (commas << 1) | fieldIn[k];
        fieldIn[k] = commas >> 63;
    }
    return keys;
}

// The key that starts at `s`, up to its comma, when a run can be set to it: a value of at most 63 bytes
// without quotes, CRs or blanks at either end, on a line that goes on past it. The bytes up to `s` + 64
// may be read.
bool plainKeyAt(const char* s, std::string_view* key) {
    for (size_t n = 0; n < 64; ++n) {
        const char c = s[n];
        if (c == ',') {
            if (n == 0 || isBlank(s[0]) || isBlank(s[n - 1])) return false;
            *key = std::string_view(s, n);
            return true;
        }
        if (c == '\n' || c == '\r' || c == '"') return false;
    }
    return false;
}

// A chunk where the quick look found more than lines of the run's key: a quote or a lone CR (`stop`), a
// line short of the key's field, a key that differs, more keys than were compared. Its lines are taken in
// order up to the first stop: a line of the run's key is passed; a line of another key that `keep`
// refuses is passed too, its key becoming the run's (the stop times of one trip not kept after
// another's); the first line of neither kind ends the pass. Returns 64 when every line that starts in the
// chunk is passed, else the bit where the line that ends the pass starts, -1 for one that started before
// the chunk. Apart from the loop, so that the loop keeps its registers.
__attribute__((noinline)) int settleChunk(const char* base, uint64_t starts, uint64_t keys, uint64_t stop,
                                          RunKey* run, const KeepFn& keep) {
    int at = stop ? __builtin_ctzll(stop) : 64;
    const uint64_t before = stop ? (stop & (0 - stop)) - 1 : ~0ULL;
    for (uint64_t k = keys & before; k; k &= k - 1) {
        const int i = __builtin_ctzll(k);
        if (!run->differ(base + i)) continue;
        std::string_view key;
        // A key of another size in words is left to the line's reader, which sets the run up anew.
        if (!plainKeyAt(base + i, &key) || int(key.size() + 8) / 8 != run->words || keep(key)) {
            at = i;
            break;
        }
        run->setInText(key.data(), key.size());
    }
    if (at == 64) return 64;
    // The pass ends at the line that `at` lies in: the last to start at or before it.
    const uint64_t upTo = at == 63 ? ~0ULL : (2ULL << at) - 1;
    const uint64_t s = starts & upTo;
    return s ? 63 - __builtin_clzll(s) : -1;
}

// The start of the line that `at` lies in, no earlier than `p`.
inline const char* lineStartBefore(const char* p, const char* at) {
    while (at > p && at[-1] != '\n')
        --at;
    return at;
}

// Where a pass ends: at the line that starts at bit `j` of the chunk at `base` (-1: before the chunk),
// after `passed` lines before the chunk and the chunk's own before `j`.
template <int (*count)(uint64_t)>
inline const char* passEnd(const char* p, const char* base, uint64_t nl, int j, int passed, int* lines) {
    if (j < 0) {
        *lines = passed;
        return lineStartBefore(p, base);
    }
    *lines = passed + count(nl & ((1ULL << j) - 1));
    return base + j;
}

// Past the lines from `p` on that are plain and whose key `keep` refuses, 64 bytes at a time: the start
// of the first line that is not such, or that lies too near the end of the text to be looked at so (with
// `lines` the number passed). The large files are mostly lines of other routes, in runs of one key: each
// line's key is compared with the run's a word at a time, two lines without a branch, and a line passed
// over costs a few instructions. Where each key starts is found from the chunk's bit masks. A chunk with
// anything else in it is settled line by line.
template <class Scan, int field, bool oneWord>
inline __attribute__((always_inline)) const char* passRunIn(const char* p, const char* end, RunKey* run,
                                                            const KeepFn& keep, int* lines) {
    // Counted here and stored once: a store through `lines` could alias the key's words, which would
    // then be loaded again for every line.
    int passed = 0;
    uint64_t startIn = 1; // whether a line starts at the next chunk's first byte
    unsigned char carry[kRunFields] = {};
    uint64_t fieldIn[kRunFields] = {};
    uint64_t word0 = run->word[0];
    uint64_t mask0 = run->mask[0];
    const auto differ = [&](const char* s) {
        if constexpr (oneWord) {
            uint64_t x;
            std::memcpy(&x, s, 8);
            return (x ^ word0) & mask0;
        } else {
            return run->differ(s);
        }
    };
    const char* base = p;
    for (; end - base >= kRunReach; base += 64) {
        const Chunk c = Scan::template load<(field > 0)>(base, end);
        const uint64_t starts = (c.nl << 1) | startIn;
        uint64_t stop = c.odd;
        const uint64_t keys = keyStarts<field>(starts, c.nl, c.comma, carry, fieldIn, &stop);
        // Two keys without a branch for each (a chunk of lines of thirty bytes or more holds no more),
        // the places of those missing read (within reach) and not counted.
        uint64_t k = keys;
        uint64_t differs = 0;
#pragma GCC unroll 2
        for (int n = 0; n < 2; ++n) {
            differs |= differ(base + __builtin_ctzll(k | (1ULL << 63))) & (0 - uint64_t(k != 0));
            k &= k - 1;
        }
        if (stop | differs | k) {
            // More keys than two, most often all of the run's (a file of short lines).
            if (!(stop | differs))
                for (; k; k &= k - 1)
                    differs |= differ(base + __builtin_ctzll(k));
        }
        if (stop | differs) {
            const int j = settleChunk(base, starts, keys, stop, run, keep);
            if (j < 64) return passEnd<Scan::count>(p, base, c.nl, j, passed, lines);
            word0 = run->word[0];
            mask0 = run->mask[0];
        }
        passed += Scan::count(c.nl);
        startIn = c.nl >> 63;
    }
    *lines = passed;
    return lineStartBefore(p, base);
}

// The field of the key known when the loop is made, so that its carries stay in registers.
template <class Scan>
inline __attribute__((always_inline)) const char* passRunWith(const char* p, const char* end, RunKey* run,
                                                              const KeepFn& keep, int* lines) {
    static_assert(kRunFields == 4);
    if (run->words == 1) {
        switch (run->field) {
        case 0:
            return passRunIn<Scan, 0, true>(p, end, run, keep, lines);
        case 1:
            return passRunIn<Scan, 1, true>(p, end, run, keep, lines);
        case 2:
            return passRunIn<Scan, 2, true>(p, end, run, keep, lines);
        default:
            return passRunIn<Scan, 3, true>(p, end, run, keep, lines);
        }
    }
    switch (run->field) {
    case 0:
        return passRunIn<Scan, 0, false>(p, end, run, keep, lines);
    case 1:
        return passRunIn<Scan, 1, false>(p, end, run, keep, lines);
    case 2:
        return passRunIn<Scan, 2, false>(p, end, run, keep, lines);
    default:
        return passRunIn<Scan, 3, false>(p, end, run, keep, lines);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FB_GTFS_AVX2 1
#define FB_GTFS_AVX2_TARGET __attribute__((target("avx2,popcnt,bmi")))

// Thirty-two bytes a step, for the processors that have it (looked up once at run time). The loop is
// its own, every function in it made for those processors, so that the compiler inlines its loads.
FB_GTFS_AVX2_TARGET inline uint64_t maskOf(__m256i eq) {
    return uint32_t(_mm256_movemask_epi8(eq));
}

// Where the 64 bytes loaded as `lo` and `hi` are `want`, a bit each.
FB_GTFS_AVX2_TARGET inline uint64_t bytesAvx2(__m256i lo, __m256i hi, __m256i want) {
    return maskOf(_mm256_cmpeq_epi8(lo, want)) | maskOf(_mm256_cmpeq_epi8(hi, want)) << 32;
}

FB_GTFS_AVX2_TARGET inline int countAvx2(uint64_t x) {
    return __builtin_popcountll(x);
}

// The quotes and lone CRs of the 64 bytes at `base`, looked at apart only where the quick test finds one
// of them (a file of CR LF lines).
FB_GTFS_AVX2_TARGET uint64_t oddBytesAvx2(const char* base, const char* end, uint64_t nl) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 32));
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i ret = _mm256_set1_epi8('\r');
    const uint64_t quotes = bytesAvx2(lo, hi, quote);
    const uint64_t crs = bytesAvx2(lo, hi, ret);
    return quotes | loneCrs(crs, nl, base, end);
}

// A function of its own for each field and key size, so that its registers are its loop's alone.
template <int field, bool oneWord>
FB_GTFS_AVX2_TARGET __attribute__((noinline)) const char*
passRunAvx2In(const char* p, const char* end, RunKey* run, const KeepFn& keep, int* lines) {
    int passed = 0;
    uint64_t startIn = 1;
    unsigned char carry[kRunFields] = {};
    uint64_t fieldIn[kRunFields] = {};
    uint64_t word0 = run->word[0];
    uint64_t mask0 = run->mask[0];
    const auto differ = [&](const char* s) {
        if constexpr (oneWord) {
            uint64_t x;
            std::memcpy(&x, s, 8);
            return (x ^ word0) & mask0;
        } else {
            return run->differ(s);
        }
    };
    const __m256i newline = _mm256_set1_epi8('\n');
    const __m256i comma = _mm256_set1_epi8(',');
    // Quotes and CRs at once: each byte looked up by its low four bits in a table that holds '"' at 2, CR
    // at 13 and elsewhere a byte of other low bits, so that only those two equal their entry.
    const __m256i table = _mm256_setr_epi8(1, 0, '"', 2, 5, 4, 7, 6, 9, 8, 11, 10, 15, '\r', 15, 14, 1, 0,
                                           '"', 2, 5, 4, 7, 6, 9, 8, 11, 10, 15, '\r', 15, 14);
    const char* base = p;
    for (; end - base >= kRunReach; base += 64) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 32));
        const uint64_t nl = bytesAvx2(lo, hi, newline);
        const __m256i odd = _mm256_or_si256(_mm256_cmpeq_epi8(lo, _mm256_shuffle_epi8(table, lo)),
                                            _mm256_cmpeq_epi8(hi, _mm256_shuffle_epi8(table, hi)));
        uint64_t stop = _mm256_testz_si256(odd, odd) ? 0 : oddBytesAvx2(base, end, nl);
        const uint64_t starts = (nl << 1) | startIn;
        uint64_t commas = 0;
        if constexpr (field > 0) commas = bytesAvx2(lo, hi, comma);
        const uint64_t keys = keyStarts<field>(starts, nl, commas, carry, fieldIn, &stop);
        uint64_t k = keys;
        uint64_t differs = 0;
#pragma GCC unroll 2
        for (int n = 0; n < 2; ++n) {
            differs |= differ(base + __builtin_ctzll(k | (1ULL << 63))) & (0 - uint64_t(k != 0));
            k &= k - 1;
        }
        if (stop | differs | k) {
            // More keys than two, most often all of the run's (a file of short lines).
            if (!(stop | differs))
                for (; k; k &= k - 1)
                    differs |= differ(base + __builtin_ctzll(k));
        }
        if (stop | differs) {
            const int j = settleChunk(base, starts, keys, stop, run, keep);
            if (j < 64) return passEnd<countAvx2>(p, base, nl, j, passed, lines);
            word0 = run->word[0];
            mask0 = run->mask[0];
        }
        passed += countAvx2(nl);
        startIn = nl >> 63;
    }
    *lines = passed;
    return lineStartBefore(p, base);
}

FB_GTFS_AVX2_TARGET const char* passRunAvx2(const char* p, const char* end, RunKey* run, const KeepFn& keep,
                                            int* lines) {
    static_assert(kRunFields == 4);
    if (run->words == 1) {
        switch (run->field) {
        case 0:
            return passRunAvx2In<0, true>(p, end, run, keep, lines);
        case 1:
            return passRunAvx2In<1, true>(p, end, run, keep, lines);
        case 2:
            return passRunAvx2In<2, true>(p, end, run, keep, lines);
        default:
            return passRunAvx2In<3, true>(p, end, run, keep, lines);
        }
    }
    switch (run->field) {
    case 0:
        return passRunAvx2In<0, false>(p, end, run, keep, lines);
    case 1:
        return passRunAvx2In<1, false>(p, end, run, keep, lines);
    case 2:
        return passRunAvx2In<2, false>(p, end, run, keep, lines);
    default:
        return passRunAvx2In<3, false>(p, end, run, keep, lines);
    }
}
#endif

// What the lines of a table whose kept keys are listed are looked for by: the last few of the bytes that
// every listed value starts with (where ids of one route or one stop sequence differ from the others'),
// and where only one value is listed, whether the byte after it ends it (a comma, a line end or a blank;
// anything else no greater than a comma lets the line be read to be sure).
constexpr int kPrefixChecks = 4;
struct KeyPrefix {
    bool on = false;
    bool empty = false; // an empty key is listed
    bool whole = false; // the prefix is the one value listed
    int size = 0;
    int at[kPrefixChecks] = {};
    char byte[kPrefixChecks] = {};

    // Off where the values have no bytes in common at their start (the passes over runs of one key do
    // better there) or the key lies too far along its line.
    void set(const std::vector<std::string_view>& values, int keyField) {
        on = false;
        if (keyField < 0 || keyField >= kRunFields) return;
        empty = false;
        std::string_view common;
        bool first = true;
        whole = true;
        for (std::string_view v : values) {
            if (v.empty()) {
                empty = true;
                continue;
            }
            if (first) {
                common = v;
                first = false;
                continue;
            }
            if (v != common) whole = false;
            size_t n = 0;
            while (n < common.size() && n < v.size() && common[n] == v[n])
                ++n;
            common = common.substr(0, n);
        }
        if (first) whole = false;
        if (!first && common.empty()) return;
        // Every byte looked at lies within the 64 bytes after a key's start.
        if (common.size() > 63) {
            common = common.substr(0, 63);
            whole = false;
        }
        size = int(common.size());
        // A prefix shorter than the bytes compared has some of them compared twice.
        for (int c = 0; c < kPrefixChecks && size > 0; ++c) {
            at[c] = std::max(0, size - kPrefixChecks + c);
            byte[c] = common[size_t(at[c])];
        }
        on = true;
    }
};

#if defined(FB_GTFS_AVX2)
FB_GTFS_AVX2_TARGET inline uint64_t bytesEqualAvx2(__m256i lo, __m256i hi, char c) {
    return bytesAvx2(lo, hi, _mm256_set1_epi8(c));
}

// The quotes, lone CRs, CRs and blanks of the 64 bytes at `base`, looked at apart only where the quick
// test finds one of them.
FB_GTFS_AVX2_TARGET uint64_t specialBytesAvx2(const char* base, const char* end, uint64_t nl, uint64_t* crs,
                                              uint64_t* blanks) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 32));
    *crs = bytesEqualAvx2(lo, hi, '\r');
    *blanks = bytesEqualAvx2(lo, hi, ' ') | bytesEqualAvx2(lo, hi, '\t');
    return bytesEqualAvx2(lo, hi, '"') | loneCrs(*crs, nl, base, end);
}

// The prefix as the pass looks for it: each byte compared, and the byte after it.
struct PrefixLook {
    __m256i want[kPrefixChecks];
    ptrdiff_t at[kPrefixChecks];
    ptrdiff_t after;
    __m256i anyAfter; // all ones where the byte after the prefix is not looked at
    __m256i limit;
};

// Where the prefix starts in the 32 bytes at `b` (the bytes up to `b` + 96 looked at).
FB_GTFS_AVX2_TARGET inline uint64_t prefixAtAvx2(const char* b, const PrefixLook& l) {
    static_assert(kPrefixChecks == 4);
    const auto at = [b](ptrdiff_t i) { return reinterpret_cast<const __m256i*>(b + i); };
    const __m256i m0 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(at(l.at[0])), l.want[0]),
                                        _mm256_cmpeq_epi8(_mm256_loadu_si256(at(l.at[1])), l.want[1]));
    const __m256i m1 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(at(l.at[2])), l.want[2]),
                                        _mm256_cmpeq_epi8(_mm256_loadu_si256(at(l.at[3])), l.want[3]));
    const __m256i a = _mm256_loadu_si256(at(l.after));
    const __m256i ended =
        _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(a, l.limit), l.limit), l.anyAfter);
    return maskOf(_mm256_and_si256(_mm256_and_si256(m0, m1), ended));
}

// Past the lines from `p` on whose key cannot be one of those listed, 64 bytes at a time, in any order
// of the file: the start of the first line whose key starts as the listed ones do (or is empty where
// an empty one is listed, or starts with a blank), or that is not plain, or lies too near the end of
// the text (with `lines` the number passed). Each key's start is found from the chunk's bit masks as in
// the passes over runs, and the prefix is looked for at every byte of the chunk at once.
template <int field>
FB_GTFS_AVX2_TARGET __attribute__((noinline)) const char*
passListedAvx2In(const char* p, const char* end, const KeyPrefix& prefix, int* lines) {
    int passed = 0;
    uint64_t startIn = 1;
    unsigned char carry[kRunFields] = {};
    uint64_t fieldIn[kRunFields] = {};
    const __m256i newline = _mm256_set1_epi8('\n');
    const __m256i comma = _mm256_set1_epi8(',');
    // Quotes, CRs, blanks and tabs at once, as in the passes over runs: '"' at 2, CR at 13, ' ' at 0 and
    // a tab at 9, elsewhere a byte of other low bits.
    const __m256i table = _mm256_setr_epi8(' ', 0, '"', 2, 5, 4, 7, 6, 9, '\t', 11, 10, 15, '\r', 15, 14, ' ',
                                           0, '"', 2, 5, 4, 7, 6, 9, '\t', 11, 10, 15, '\r', 15, 14);
    PrefixLook look;
    for (int c = 0; c < kPrefixChecks; ++c) {
        look.want[c] = _mm256_set1_epi8(prefix.byte[c]);
        look.at[c] = prefix.at[c];
    }
    look.after = prefix.size;
    look.anyAfter = _mm256_set1_epi8(prefix.whole ? 0 : -1);
    look.limit = _mm256_set1_epi8(',');
    const uint64_t any = prefix.size > 0 ? ~0ULL : 0;
    const uint64_t emptyToo = prefix.empty ? ~0ULL : 0;
    const char* base = p;
    for (; end - base >= kRunReach; base += 64) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 32));
        const uint64_t nl = bytesAvx2(lo, hi, newline);
        const uint64_t commas = bytesAvx2(lo, hi, comma);
        const __m256i special = _mm256_or_si256(_mm256_cmpeq_epi8(lo, _mm256_shuffle_epi8(table, lo)),
                                                _mm256_cmpeq_epi8(hi, _mm256_shuffle_epi8(table, hi)));
        uint64_t crs = 0, blanks = 0;
        uint64_t stop =
            _mm256_testz_si256(special, special) ? 0 : specialBytesAvx2(base, end, nl, &crs, &blanks);
        const uint64_t starts = (nl << 1) | startIn;
        const uint64_t keys = keyStarts<field>(starts, nl, commas, carry, fieldIn, &stop);
        const uint64_t found = (prefixAtAvx2(base, look) | prefixAtAvx2(base + 32, look) << 32) & any;
        const uint64_t hits = (keys & (found | blanks | (emptyToo & (commas | nl | crs)))) | stop;
        if (hits) {
            const int at = __builtin_ctzll(hits);
            const uint64_t s = starts & (at == 63 ? ~0ULL : (2ULL << at) - 1);
            return passEnd<countAvx2>(p, base, nl, s ? 63 - __builtin_clzll(s) : -1, passed, lines);
        }
        passed += countAvx2(nl);
        startIn = nl >> 63;
    }
    *lines = passed;
    return lineStartBefore(p, base);
}

FB_GTFS_AVX2_TARGET const char* passListedAvx2(const char* p, const char* end, const KeyPrefix& prefix,
                                               int field, int* lines) {
    static_assert(kRunFields == 4);
    switch (field) {
    case 0:
        return passListedAvx2In<0>(p, end, prefix, lines);
    case 1:
        return passListedAvx2In<1>(p, end, prefix, lines);
    case 2:
        return passListedAvx2In<2>(p, end, prefix, lines);
    default:
        return passListedAvx2In<3>(p, end, prefix, lines);
    }
}
#endif

// Each portable scan in one function, its loads and comparisons inlined into the loop.
#if defined(__SSE2__)
__attribute__((flatten)) const char* passRunSse2(const char* p, const char* end, RunKey* run,
                                                 const KeepFn& keep, int* lines) {
    return passRunWith<Sse2Scan>(p, end, run, keep, lines);
}
#endif
__attribute__((flatten)) const char* passRunPlain(const char* p, const char* end, RunKey* run,
                                                  const KeepFn& keep, int* lines) {
    return passRunWith<PlainScan>(p, end, run, keep, lines);
}

enum class Scanner { Plain, Sse2, Avx2 };

Scanner fastestScanner() {
#if defined(FB_GTFS_AVX2)
    // Asked while globals are being made, perhaps before the processor's features are looked up.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi"))
        return Scanner::Avx2;
#endif
#if defined(__SSE2__)
    return Scanner::Sse2;
#else
    return Scanner::Plain;
#endif
}

const Scanner g_fastest = fastestScanner();
Scanner g_scanner = g_fastest;

// Past the lines from `p` on that `run`'s key or `keep` pass over (see passRunIn); `run` left at the key
// of the last line passed.
const char* passRun(const char* p, const char* end, RunKey* run, const KeepFn& keep, int* lines) {
    switch (g_scanner) {
#if defined(FB_GTFS_AVX2)
    case Scanner::Avx2:
        return passRunAvx2(p, end, run, keep, lines);
#endif
#if defined(__SSE2__)
    case Scanner::Sse2:
        return passRunSse2(p, end, run, keep, lines);
#endif
    default:
        return passRunPlain(p, end, run, keep, lines);
    }
}

} // namespace

namespace {

// The scans this processor has, narrowest first.
std::vector<Scanner> availableScans() {
    std::vector<Scanner> scans{Scanner::Plain};
#if defined(__SSE2__)
    scans.push_back(Scanner::Sse2);
#endif
#if defined(FB_GTFS_AVX2)
    if (g_fastest == Scanner::Avx2) scans.push_back(Scanner::Avx2);
#endif
    return scans;
}

} // namespace

QStringList scansForTest() {
    QStringList names;
    for (Scanner s : availableScans())
        names << (s == Scanner::Plain  ? QStringLiteral("portable")
                  : s == Scanner::Sse2 ? QStringLiteral("SSE2")
                                       : QStringLiteral("AVX2"));
    return names;
}

void setScanForTest(int scan) {
    const std::vector<Scanner> scans = availableScans();
    g_scanner = scan >= 0 && size_t(scan) < scans.size() ? scans[size_t(scan)] : g_fastest;
}

namespace {

// The rows of a text from the reader's position on, the values of the wanted columns (`source`: their
// fields in the file) appended to `values`. A line without quotes or a lone CR, as nearly every line of a
// feed is, is read here, and no further than its key until the line is known to be wanted, with a run of
// lines of the same key (the stop times of one trip) decided once: the large files are read for the few
// rows of one route. Anything else is the reader's, record by record. The text comes a piece at a time;
// what is known of the lines read so far (the last key, its run) carries over to the next piece.
class RowReader {
  public:
    RowReader(const std::vector<int>& source, int keyField, const std::function<bool(std::string_view)>* keep,
              const std::vector<std::string_view>* only, std::vector<std::string_view>* values,
              std::vector<int>* lines)
        : m_source(source), m_keyField(keyField), m_keep(keep), m_values(values), m_lines(lines) {
        int last = 0; // the last field a wanted column needs
        for (int f : source)
            last = std::max(last, f);
        m_all = last + 1;
#if defined(FB_GTFS_AVX2)
        if (keep && only && g_scanner == Scanner::Avx2) m_prefix.set(*only, keyField);
#else
        (void)only;
#endif
    }

    enum Status { Done, More, Failed };

    // The rows of the piece up to `end`: Done at the end of the text, More where a line runs past a
    // piece that is not the file's last (the reader stands at its start), Failed with `problem` set for
    // text the reader cannot take.
    Status read(CsvReader& reader, const char* end, bool last, QString* problem) {
        const bool lineByLine = m_all <= kTracked;
        const std::function<bool(std::string_view)>* const keep = m_keep;
        const int keyField = m_keyField;
        const char* at[kTracked];
        LineEnds ends(reader.position(), end);
        // The commas of the line from `from` on, until `count` are known: sixteen bytes at a time, where a
        // library call per field would cost more than the field.
        int commas = 0;
        const auto findCommas = [&](const char* from, const char* lineEnd, int count) {
            const char* q = from;
#if defined(__SSE2__)
            const __m128i separator = _mm_set1_epi8(',');
            for (; commas < count && q < lineEnd && end - q >= 16; q += 16) {
                unsigned cs = unsigned(_mm_movemask_epi8(
                    _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), separator)));
                if (lineEnd - q < 16) cs &= (1u << (lineEnd - q)) - 1;
                for (; cs && commas < count; cs &= cs - 1)
                    at[commas++] = q + __builtin_ctz(cs);
            }
#endif
            for (; commas < count && q < lineEnd; ++q)
                if (*q == ',') at[commas++] = q;
        };
        const auto field = [&](int f, const char* from, const char* lineEnd) {
            if (f > commas) return std::string_view();
            return trimmedBoth(f == 0 ? from : at[f - 1] + 1, f < commas ? at[f] : lineEnd);
        };
        for (;;) {
            const char* const p = reader.position();
            if (p >= end) return last ? Done : More;
#if defined(FB_GTFS_AVX2)
            // After a kept line, the next is read as it is (the kept lines of one route or one trip
            // stand together).
            if (m_prefix.on && !m_lastKept) {
                int passed = 0;
                const char* const next = passListedAvx2(p, end, m_prefix, keyField, &passed);
                m_passedListed += passed;
                if (passed > 0) {
                    reader.skipLines(next, passed);
                    continue;
                }
                // Where the prefix is found in most lines, the lines are better passed over by runs.
                if (++m_readListed > 64 && m_readListed > m_passedListed / 4) m_prefix.on = false;
            } else if (!m_prefix.on)
#endif
                if (m_passable && !m_lastKept) {
                    int passed = 0;
                    const char* const next = passRun(p, end, &m_run, *keep, &passed);
                    // The pass may have gone on through runs of other keys not kept: the last is the run's.
                    m_lastKey.assign(m_run.key());
                    if (passed > 0) {
                        reader.skipLines(next, passed);
                        continue;
                    }
                }
            bool plain = false;
            const char* const nl = ends.find(p, &plain);
            if (!plain || !lineByLine) {
                // Quotes, a lone CR, very many fields: the reader's.
                int line = 0;
                const CsvReader::Result r = reader.next(&m_fields, &line, problem, keyField, keep);
                if (r == CsvReader::More) return More;
                if (r == CsvReader::End) return problem->isEmpty() ? Done : Failed;
                if (r == CsvReader::Skipped || blankRecord(m_fields)) continue;
                m_lines->push_back(line);
                for (int f : m_source)
                    m_values->push_back(f >= 0 && size_t(f) < m_fields.size() ? m_fields[size_t(f)]
                                                                              : std::string_view());
                continue;
            }
            if (nl >= end && !last) return More;
            const char* lineEnd = nl > p && nl[-1] == '\r' ? nl - 1 : nl;
            const int line = reader.line();
            reader.skipLine(nl < end ? nl + 1 : end);
            commas = 0;
            if (keep) {
                findCommas(p, lineEnd, keyField + 1);
                const std::string_view key = field(keyField, p, lineEnd);
                if (!m_decided || !same(key, m_lastKey)) {
                    m_lastKept = (*keep)(key);
                    m_lastKey.assign(key);
                    // The lines that follow one not kept are passed over from here on, through any
                    // keys that are not kept either.
                    m_passable = !m_lastKept && m_run.set(key, keyField);
                    m_decided = true;
                }
                if (!m_lastKept) continue;
                commas = 0;
            }
            findCommas(p, lineEnd, m_all);
            if (commas == 0 && trimmedBoth(p, lineEnd).empty()) continue; // a blank line
            m_lines->push_back(line);
            for (int f : m_source)
                m_values->push_back(f >= 0 ? field(f, p, lineEnd) : std::string_view());
        }
    }

  private:
    const std::vector<int>& m_source;
    int m_all = 0; // commas that end every wanted field
    int m_keyField;
    const std::function<bool(std::string_view)>* m_keep;
    std::vector<std::string_view>* m_values;
    std::vector<int>* m_lines;
    std::vector<std::string_view> m_fields;
    std::string m_lastKey;
    bool m_lastKept = false;
    bool m_decided = false;
    RunKey m_run;
    bool m_passable = false; // whether the lines that follow can be passed over, from the run's key on
    KeyPrefix m_prefix;      // on: lines are passed over by what the listed keys start with
    long m_passedListed = 0;
    long m_readListed = 0; // lines read one by one meanwhile
};

// The buffer that large files are read through: small enough to stay in the processor's cache while a
// piece is read into it and its lines are looked at, kept for the next file.
thread_local std::vector<char> t_pieceBuffer;

} // namespace

// A file's bytes, read a piece at a time.
class Source {
  public:
    virtual ~Source() = default;
    // The bytes the file has, as far as is known before it is read.
    virtual qint64 size() const = 0;
    // Up to `max` bytes into `to`: how many, 0 at the end, -1 when the file cannot be read on (with
    // `error` set).
    virtual qint64 read(char* to, qint64 max, Error* error) = 0;
    // The open file of a feed's folder; -1 for bytes from elsewhere.
    virtual int descriptor() const { return -1; }
    // Whether the file is no longer as it was when it was opened (its size or its times of change).
    virtual bool changed() const { return false; }
};

// The text of a file as the table reads it: all of it at once (bytes in memory, kept by the table or
// `borrowed` for the call only), or a piece at a time from a source, through a buffer that is moved on
// as the rows are read.
class Pieces {
  public:
    Pieces(const char* begin, const char* end, bool borrowed = false)
        : m_begin(begin), m_end(end), m_last(true), m_borrowed(borrowed) {}
    Pieces(Source* source, size_t pieceBytes)
        : m_source(source), m_capacity(std::max<size_t>(pieceBytes, 1)) {}
    ~Pieces() {
        // A buffer grown for a long record is not kept.
        if (m_source && t_pieceBuffer.size() > 4 * kPieceBytes) std::vector<char>().swap(t_pieceBuffer);
    }

    // The first piece; false when the source fails.
    bool start(Error* error) {
        if (!m_source) return true;
        if (t_pieceBuffer.size() < m_capacity) t_pieceBuffer.resize(m_capacity);
        m_begin = m_end = t_pieceBuffer.data();
        return fill(error);
    }
    const char* begin() const { return m_begin; }
    const char* end() const { return m_end; }
    bool last() const { return m_last; }
    // Whether values read from a piece have to be copied before it moves on (or goes).
    bool moves() const { return m_source != nullptr || m_borrowed; }

    // The text from `from` on (in the piece), moved to the buffer's start and filled up from the
    // source; the buffer grows when `from` is its start (a record longer than it). False when the
    // source fails.
    bool next(const char* from, Error* error) {
        const size_t keep = size_t(m_end - from);
        if (from == t_pieceBuffer.data()) {
            m_capacity *= 2;
            if (t_pieceBuffer.size() < m_capacity) t_pieceBuffer.resize(m_capacity);
        } else {
            std::memmove(t_pieceBuffer.data(), from, keep);
        }
        m_begin = t_pieceBuffer.data();
        m_end = m_begin + keep;
        return fill(error);
    }

  private:
    bool fill(Error* error) {
        char* const limit = t_pieceBuffer.data() + m_capacity;
        char* to = const_cast<char*>(m_end);
        while (to < limit) {
            const qint64 n = m_source->read(to, limit - to, error);
            if (n < 0) return false;
            if (n == 0) {
                m_last = true;
                break;
            }
            to += n;
        }
        m_end = to;
        return true;
    }

    Source* m_source = nullptr;
    size_t m_capacity = 0;
    const char* m_begin = nullptr;
    const char* m_end = nullptr;
    bool m_last = false;
    bool m_borrowed = false;
};

namespace {

// Bytes in memory as a source.
class MemorySource final : public Source {
  public:
    explicit MemorySource(const QByteArray& bytes)
        : m_p(bytes.constData()), m_end(bytes.constData() + bytes.size()) {}
    qint64 size() const override { return m_end - m_p; }
    qint64 read(char* to, qint64 max, Error*) override {
        const qint64 n = std::min<qint64>(max, m_end - m_p);
        std::memcpy(to, m_p, size_t(n));
        m_p += n;
        return n;
    }

  private:
    const char* m_p;
    const char* m_end;
};

} // namespace

bool Table::parse(const QByteArray& bytes, const QString& file, std::initializer_list<Column> wanted,
                  Error* error, const Keep& keepRows) {
    if (keepRows.keep) return parseInPieces(bytes, file, wanted, error, keepRows, kPieceBytes);
    m_bytes = bytes;
    Pieces text(m_bytes.constData(), m_bytes.constData() + m_bytes.size());
    return read(text, file, wanted, error, keepRows);
}

bool Table::parseBorrowed(const char* begin, const char* end, const QString& file,
                          std::initializer_list<Column> wanted, Error* error, const Keep& keep) {
    m_bytes = QByteArray();
    Pieces text(begin, end, true);
    return read(text, file, wanted, error, keep);
}

bool Table::parseInPieces(const QByteArray& bytes, const QString& file, std::initializer_list<Column> wanted,
                          Error* error, const Keep& keep, size_t pieceBytes) {
    MemorySource source(bytes);
    return parseFrom(source, file, wanted, error, keep, pieceBytes);
}

bool Table::parseFrom(Source& source, const QString& file, std::initializer_list<Column> wanted, Error* error,
                      const Keep& keep, size_t pieceBytes) {
    m_bytes = QByteArray();
    Pieces text(&source, pieceBytes);
    if (!text.start(error)) {
        setEmpty(file, wanted.size());
        return false;
    }
    return read(text, file, wanted, error, keep);
}

bool Table::read(Pieces& text, const QString& file, std::initializer_list<Column> wanted, Error* error,
                 const Keep& keepRows) {
    m_file = file;
    m_width = wanted.size();
    m_present.assign(m_width, false);
    m_values.clear();
    m_lines.clear();
    m_unquoted.clear();
    // Room for a few hundred rows from the start, where growing one step at a time would copy them again
    // and again.
    m_values.reserve(m_width * 256);
    m_lines.reserve(256);

    // The byte order mark, at the start of the file only.
    while (!text.last() && text.end() - text.begin() < 3)
        if (!text.next(text.begin(), error)) return false;
    const char* begin = text.begin();
    if (text.end() - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) begin += 3;
    CsvReader reader(begin, text.end(), text.last(), &m_unquoted);
    // Values read from a piece that is to move on are copied into storage of the table's own, sized
    // once, so that the views into it stay where they are.
    size_t copied = 0;
    const auto keepValues = [&] {
        const char* const from = text.begin();
        const char* const to = text.end();
        const auto inPiece = [&](std::string_view v) {
            return !v.empty() && v.data() >= from && v.data() < to;
        };
        size_t bytes = 0;
        for (size_t i = copied; i < m_values.size(); ++i)
            if (inPiece(m_values[i])) bytes += m_values[i].size();
        std::string* store = nullptr;
        if (bytes > 0) {
            store = &m_unquoted.emplace_back();
            store->reserve(bytes);
        }
        for (size_t i = copied; i < m_values.size(); ++i) {
            std::string_view& v = m_values[i];
            if (v.empty()) v = std::string_view(); // nothing left pointing into the piece
            if (!inPiece(v)) continue;
            const size_t at = store->size();
            store->append(v);
            v = std::string_view(store->data() + at, v.size());
        }
        copied = m_values.size();
    };
    const auto moveOn = [&] {
        if (text.moves()) keepValues();
        if (!text.next(reader.position(), error)) return false;
        reader.moved(text.begin(), text.end(), text.last());
        return true;
    };
    std::vector<std::string_view> fields;
    int line = 0;
    QString problem;

    // The header: the first line that is not blank.
    bool haveHeader = false;
    for (;;) {
        const CsvReader::Result r = reader.next(&fields, &line, &problem);
        if (r == CsvReader::More) {
            if (!moveOn()) return false;
            continue;
        }
        if (r != CsvReader::Record) break;
        if (!blankRecord(fields)) {
            haveHeader = true;
            break;
        }
    }
    if (!problem.isEmpty()) {
        *error = makeError(file, reader.m_errorLine, problem);
        return false;
    }
    std::vector<int> source(m_width, -1);
    size_t i = 0;
    for (const Column& c : wanted) {
        for (size_t f = 0; haveHeader && f < fields.size(); ++f) {
            std::string_view name = trimmed(fields[f]);
            if (name.substr(0, 3) == "\xEF\xBB\xBF") name.remove_prefix(3);
            if (name == c.name) {
                source[i] = int(f);
                m_present[i] = true;
                break;
            }
        }
        if (c.required && source[i] < 0) {
            *error = makeError(
                file, haveHeader ? line : 0,
                say("there is no column \"%1\"", "列「%1」がありません").arg(QLatin1String(c.name)));
            return false;
        }
        ++i;
    }

    // The key column's place in the file's rows; a key column the file lacks reads as empty for all.
    const std::function<bool(std::string_view)>* keep = keepRows.keep ? &keepRows.keep : nullptr;
    int keyField = -1;
    if (keep && keepRows.column >= 0 && size_t(keepRows.column) < m_width) {
        keyField = source[size_t(keepRows.column)];
        if (keyField < 0) {
            if (!(*keep)(std::string_view())) return true;
            keep = nullptr;
        }
    } else {
        keep = nullptr;
    }
    RowReader rows(source, keyField, keep, keepRows.only ? &*keepRows.only : nullptr, &m_values, &m_lines);
    for (;;) {
        const RowReader::Status s = rows.read(reader, text.end(), text.last(), &problem);
        if (s == RowReader::Done) break;
        if (s == RowReader::Failed) {
            *error = makeError(file, reader.m_errorLine, problem);
            // The rows before stay readable, whatever becomes of the text.
            if (text.moves()) keepValues();
            return false;
        }
        if (!moveOn()) return false;
    }
    if (text.moves()) keepValues();
    return true;
}

void Table::setEmpty(const QString& file, size_t width) {
    m_bytes.clear();
    m_file = file;
    m_width = width;
    m_present.assign(width, false);
    m_values.clear();
    m_lines.clear();
    m_unquoted.clear();
}

struct Feed::Zip {
    zip_t* archive = nullptr;
    ~Zip() {
        if (archive) zip_discard(archive);
    }
};

Feed::Feed() = default;
Feed::~Feed() = default;

namespace {

// libzip's own texts are English: what its failures mean is said here in the user's language.
QString zipMessage(int code) {
    switch (code) {
    case ZIP_ER_NOZIP:
        return say("is not a zip archive", "zip ファイルではありません");
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
    case ZIP_ER_ZLIB:
        return say("is damaged (zip data)", "壊れています（zip のデータ）");
    case ZIP_ER_CRC:
        return say("fails its zip checksum (damaged)", "zip のチェックサムが合いません（壊れています）");
    case ZIP_ER_COMPNOTSUPP:
        return say("is compressed in a way that cannot be read", "読めない圧縮方式です");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return say("is encrypted", "暗号化されています");
    case ZIP_ER_EXISTS:
        return say("holds two files of the same name", "同じ名前のファイルが二つ入っています");
    case ZIP_ER_MEMORY:
        return say("cannot be read: out of memory", "読めません: メモリが足りません");
    default:
        return say("cannot be read as a zip archive (libzip error %1)",
                   "zip ファイルとして読めません（libzip のエラー %1）")
            .arg(code);
    }
}

QString tooLarge(qint64 size) {
    return say("%1 bytes is more than the 200 MB a feed file may have",
               "%1 バイトあり、フィードのファイルの上限 200 MB を超えています")
        .arg(size);
}

} // namespace

namespace {

// The names of a folder's entries that are not folders and not hidden, in order, into `files`, and those
// of its folders into `folders`. System entries too (a pipe, a dangling link): such a file is there, and
// is refused when read. Read straight from the folder: a file object per entry would cost more than the
// small files of a feed take to read. Returns 0, or the errno of a folder that cannot be listed.
int folderFiles(const QString& dir, QStringList* files, QStringList* folders) {
    const QByteArray native = QFile::encodeName(dir);
    DIR* d = ::opendir(native.constData());
    if (!d) return errno;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        bool folder = e->d_type == DT_DIR;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            folder = ::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        (folder ? folders : files)->append(QFile::decodeName(e->d_name));
    }
    ::closedir(d);
    files->sort();
    return 0;
}

// Why the feed's path or folder could not be read (an errno), in the user's language.
QString readFailure(int error) {
    if (error == EACCES || error == EPERM) return say("permission denied", "アクセスが許可されていません");
    return failureText(safefile::fromErrno(error));
}

} // namespace

bool Feed::open(const QString& path, Error* error) {
    m_path = path;
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // A folder on the way that may not be looked into hides what is there: that is said, not that
        // there is nothing.
        const int failure = path.isEmpty() ? ENOENT : errno;
        *error =
            failure == ENOENT || failure == ENOTDIR
                ? makeError(path, 0, say("does not exist", "ありません"))
                : makeError(path, 0, say("cannot be read: %1", "読めません: %1").arg(readFailure(failure)));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        m_dir = QFileInfo(path).absoluteFilePath();
        if (const int failure = folderFiles(m_dir, &m_files, &m_folders)) {
            *error = makeError(path, 0,
                               say("the folder cannot be read: %1", "フォルダーの中を読めません: %1")
                                   .arg(readFailure(failure)));
            return false;
        }
        return true;
    }
    // Only a regular file: a pipe named like a feed is refused rather than waited on.
    QFile file;
    if (const int failure = safefile::openForReading(path, file)) {
        *error = makeError(path, 0, say("cannot be read: %1", "読めません: %1").arg(failureText(failure)));
        return false;
    }
    int code = 0;
    const int fd = ::dup(file.handle());
    zip_t* za = fd >= 0 ? zip_fdopen(fd, ZIP_CHECKCONS, &code) : nullptr;
    // libzip owns the descriptor from here on, and closes it itself when it cannot open the archive.
    if (!za) {
        *error = makeError(path, 0, zipMessage(code));
        return false;
    }
    m_zip = std::make_unique<Zip>();
    m_zip->archive = za;
    return true;
}

bool Feed::openZipBytes(const QByteArray& bytes, Error* error) {
    m_path = QStringLiteral("feed.zip");
    m_zipBytes = bytes;
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src =
        zip_source_buffer_create(m_zipBytes.constData(), zip_uint64_t(m_zipBytes.size()), 0, &ze);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze) : nullptr;
    if (!za) {
        if (src) zip_source_free(src);
        *error = makeError(m_path, 0, zipMessage(zip_error_code_zip(&ze)));
        zip_error_fini(&ze);
        return false;
    }
    zip_error_fini(&ze);
    m_zip = std::make_unique<Zip>();
    m_zip->archive = za;
    return true;
}

namespace {

// A zip entry by its name at the top of the archive, else in a folder of it (feeds zipped with their
// folder), else either of those by its name in another case (STOPS.TXT), as a folder's file is found.
zip_int64_t locate(zip_t* za, const QString& name) {
    const QByteArray n = name.toUtf8();
    zip_int64_t i = -1;
    for (const zip_flags_t flags : {0u, ZIP_FL_NODIR, ZIP_FL_NOCASE, ZIP_FL_NOCASE | ZIP_FL_NODIR})
        if ((i = zip_name_locate(za, n.constData(), flags)) >= 0) break;
    return i;
}

// A file of a folder by its name, else by its name in another case (Stops.txt).
QString inFolder(const QString& dir, const QStringList& files, const QString& name) {
    // `dir` is absolute and clean (from QFileInfo), so the name is only to be put after it.
    const auto path = [&](const QString& file) {
        return dir.endsWith(u'/') ? dir + file : dir + u'/' + file;
    };
    if (files.contains(name)) return path(name);
    for (const QString& f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0) return path(f);
    return QString();
}

bool inFolderList(const QStringList& files, const QString& name) {
    if (files.contains(name)) return true;
    for (const QString& f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

Error Feed::missing(const QString& name) const {
    if (!m_zip && inFolderList(m_folders, name))
        return makeError(inFolder(m_dir, m_folders, name), 0,
                         say("is a folder, not a file", "ファイルではなくフォルダーです"));
    return makeError(name, 0, say("is missing from the feed", "フィードにありません"));
}

bool Feed::has(const QString& name) const {
    if (m_zip) return locate(m_zip->archive, name) >= 0;
    return inFolderList(m_files, name);
}

namespace {

// A file of a feed's folder, read no further than the size it had when it was opened. Straight from
// the descriptor: a file object would add its own status calls and buffers to every file of the feed.
class FileSource final : public Source {
  public:
    explicit FileSource(const QString& path) : m_path(path) {}
    ~FileSource() override {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    // 0 or the run-time error number of the failure; then size() is the size it has.
    int open() {
        const int failure = safefile::openForReadingFd(m_path, &m_fd, &m_opened);
        if (failure)
            m_fd = -1;
        else
            m_left = m_size = qint64(m_opened.st_size);
        return failure;
    }
    qint64 size() const override { return m_size; }
    int descriptor() const override { return m_fd; }
    bool changed() const override {
        struct stat now;
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return ::fstat(m_fd, &now) != 0 || now.st_size != m_opened.st_size ||
               !same(now.st_mtim, m_opened.st_mtim) || !same(now.st_ctim, m_opened.st_ctim);
    }
    qint64 read(char* to, qint64 max, Error* error) override {
        const qint64 want = std::min(max, m_left);
        if (want <= 0) return 0;
        ssize_t n;
        do
            n = ::read(m_fd, to, size_t(want));
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            *error = makeError(
                m_path, 0, say("cannot be read: %1", "読めません: %1").arg(failureText(rterr::kDeviceIo)));
            return -1;
        }
        m_left -= n;
        return n;
    }

  private:
    int m_fd = -1;
    struct stat m_opened = {};
    QString m_path;
    qint64 m_left = 0;
    qint64 m_size = 0;
};

// An entry of a zip archive, read no further than the size it declares: one byte beyond it is enough
// to know the entry lies.
class ZipSource final : public Source {
  public:
    ZipSource(zip_file_t* file, const QString& name, zip_uint64_t size)
        : m_file(file), m_name(name), m_size(size) {}
    ~ZipSource() override { zip_fclose(m_file); }
    qint64 size() const override { return qint64(m_size); }
    qint64 read(char* to, qint64 max, Error* error) override {
        if (m_got == m_size) {
            char beyond;
            const zip_int64_t n = zip_fread(m_file, &beyond, 1);
            if (n < 0) return failed(zipMessage(zip_error_code_zip(zip_file_get_error(m_file))), error);
            if (n > 0)
                return failed(say("holds more than the size its zip entry declares",
                                  "zip の記録より大きい内容があります"),
                              error);
            return 0;
        }
        const zip_int64_t n =
            zip_fread(m_file, to, std::min<zip_uint64_t>(zip_uint64_t(max), m_size - m_got));
        if (n < 0) return failed(zipMessage(zip_error_code_zip(zip_file_get_error(m_file))), error);
        if (n == 0)
            return failed(say("is shorter than its zip entry declares", "zip の記録より短い内容です"), error);
        m_got += zip_uint64_t(n);
        return n;
    }

  private:
    qint64 failed(const QString& problem, Error* error) {
        *error = makeError(m_name, 0, problem);
        return -1;
    }

    zip_file_t* m_file;
    QString m_name;
    zip_uint64_t m_size;
    zip_uint64_t m_got = 0;
};

// While a file is mapped, a SIGBUS at one of its bytes means that the file was cut short under the
// mapping (another program truncated or rewrote it): the pages past its new end are gone. The handler
// puts a page of zeros in place of each and marks the mapping, so that the reader goes on to the end
// and the table is refused, instead of the program ending. Every other SIGBUS is handed on to what was
// set up for it before, or ends the program as it would have.
struct BusGuard {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> hit{false};
};
constexpr int kBusGuards = 8;
BusGuard g_busGuards[kBusGuards];
std::mutex g_busGuardLock; // over the slots' use and the handler's setting up, never in the handler
int g_busGuardsInUse = 0;
struct sigaction g_previousBus;
uintptr_t g_pageSize = 4096;

void onBusError(int signal, siginfo_t* info, void* context) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (BusGuard& g : g_busGuards) {
        const uintptr_t begin = g.begin.load(std::memory_order_acquire);
        const uintptr_t end = g.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end) continue;
        const uintptr_t page = at & ~(g_pageSize - 1);
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        g.hit.store(true, std::memory_order_release);
        return;
    }
    const struct sigaction& was = g_previousBus;
    if (was.sa_flags & SA_SIGINFO) {
        if (was.sa_sigaction) {
            was.sa_sigaction(signal, info, context);
            return;
        }
    } else if (was.sa_handler != SIG_DFL && was.sa_handler != SIG_IGN) {
        was.sa_handler(signal);
        return;
    }
    // The default: the access is made again on return and ends the program.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
}

// A file of a feed's folder mapped into memory, for the large files that are read through once for a
// few of their rows: their bytes are looked at where the system keeps them, not copied into a buffer
// first. Guarded as above for as long as it is mapped.
class MappedFile {
  public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (!m_data) return;
        release();
        ::munmap(m_data, m_size);
    }

    // False where the file is not to be mapped (empty, or the system refuses): it is read instead.
    bool map(int fd, qint64 size) {
        if (fd < 0 || size <= 0 || quint64(size) > SIZE_MAX) return false;
        void* data = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) return false;
        m_data = data;
        m_size = size_t(size);
        if (guard()) return true;
        ::munmap(m_data, m_size);
        m_data = nullptr;
        return false;
    }
    const char* begin() const { return static_cast<const char*>(m_data); }
    const char* end() const { return begin() + m_size; }
    // Whether pages of the file went while it was mapped (they were read as zeros).
    bool lostPages() const { return m_guard->hit.load(std::memory_order_acquire); }

  private:
    bool guard() {
        const std::lock_guard<std::mutex> lock(g_busGuardLock);
        for (BusGuard& g : g_busGuards) {
            if (g.begin.load(std::memory_order_relaxed) != 0) continue;
            if (g_busGuardsInUse == 0) {
                g_pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
                struct sigaction handler = {};
                handler.sa_sigaction = onBusError;
                handler.sa_flags = SA_SIGINFO;
                sigemptyset(&handler.sa_mask);
                if (::sigaction(SIGBUS, &handler, &g_previousBus) != 0) return false;
            }
            ++g_busGuardsInUse;
            const uintptr_t begin = reinterpret_cast<uintptr_t>(m_data);
            g.hit.store(false, std::memory_order_relaxed);
            g.end.store(begin + ((m_size + g_pageSize - 1) & ~(g_pageSize - 1)), std::memory_order_relaxed);
            g.begin.store(begin, std::memory_order_release);
            m_guard = &g;
            return true;
        }
        return false;
    }
    void release() {
        const std::lock_guard<std::mutex> lock(g_busGuardLock);
        m_guard->begin.store(0, std::memory_order_release);
        if (--g_busGuardsInUse > 0) return;
        // Put back what was there before, unless someone has set up a handler of their own meanwhile.
        struct sigaction now;
        if (::sigaction(SIGBUS, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) &&
            now.sa_sigaction == onBusError)
            ::sigaction(SIGBUS, &g_previousBus, nullptr);
    }

    void* m_data = nullptr;
    size_t m_size = 0;
    BusGuard* m_guard = nullptr;
};

} // namespace

std::unique_ptr<Source> Feed::source(const QString& name, Error* error) const {
    if (!m_zip) {
        const QString path = inFolder(m_dir, m_files, name);
        if (path.isEmpty()) {
            *error = missing(name);
            return nullptr;
        }
        auto source = std::make_unique<FileSource>(path);
        if (const int failure = source->open()) {
            *error =
                makeError(path, 0, say("cannot be read: %1", "読めません: %1").arg(failureText(failure)));
            return nullptr;
        }
        if (source->size() > kMaxFileBytes) {
            *error = makeError(name, 0, tooLarge(source->size()));
            return nullptr;
        }
        return source;
    }
    zip_t* za = m_zip->archive;
    const zip_int64_t index = locate(za, name);
    if (index < 0) {
        *error = makeError(name, 0, say("is missing from the feed", "フィードにありません"));
        return nullptr;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        *error = makeError(name, 0, zipMessage(zip_error_code_zip(zip_get_error(za))));
        return nullptr;
    }
    if (st.size > zip_uint64_t(kMaxFileBytes)) {
        *error = makeError(name, 0, tooLarge(qint64(st.size)));
        return nullptr;
    }
    zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(index), 0);
    if (!zf) {
        *error = makeError(name, 0, zipMessage(zip_error_code_zip(zip_get_error(za))));
        return nullptr;
    }
    return std::make_unique<ZipSource>(zf, name, st.size);
}

bool Feed::read(const QString& name, QByteArray* bytes, Error* error) const {
    bytes->clear();
    const std::unique_ptr<Source> source = this->source(name, error);
    if (!source) return false;
    // One buffer of the size the file has, read to the end.
    bytes->resize(qsizetype(source->size()));
    qint64 got = 0;
    for (;;) {
        const qint64 n = got < bytes->size() ? source->read(bytes->data() + got, bytes->size() - got, error)
                                             : source->read(nullptr, 0, error);
        if (n < 0) {
            bytes->clear();
            return false;
        }
        if (n == 0) break;
        got += n;
    }
    bytes->resize(qsizetype(got));
    return true;
}

bool Feed::table(const QString& name, bool required, std::initializer_list<Table::Column> wanted,
                 Table* table, Error* error, const Table::Keep& keep) const {
    if (!has(name)) {
        if (required) {
            *error = missing(name);
            return false;
        }
        table->setEmpty(name, wanted.size());
        return true;
    }
    if (keep.keep) {
        // A table that keeps some rows reads a large file where it is mapped, else a piece at a time: a
        // file of a piece or two costs fewer system calls read than mapped, and stays in the cache.
        const std::unique_ptr<Source> source = this->source(name, error);
        if (!source) return false;
        MappedFile mapped;
        const bool isMapped =
            source->size() > qint64(2 * kPieceBytes) && mapped.map(source->descriptor(), source->size());
        const bool parsed =
            isMapped ? table->parseBorrowed(mapped.begin(), mapped.end(), name, wanted, error, keep)
                     : table->parseFrom(*source, name, wanted, error, keep);
        // A mapped file cut short leaves zeros where its bytes were (SIGBUS caught, or the rest of its last
        // page); one written over meanwhile, a mix of old and new, and so does one read in pieces. Neither
        // is taken for the feed's.
        if ((isMapped && mapped.lostPages()) || source->changed()) {
            table->setEmpty(name, wanted.size());
            *error = makeError(name, 0,
                               say("was changed while it was read; read it again once it is whole",
                                   "読んでいる間に変更されました。ファイルがそろってから読み直してください"));
            return false;
        }
        return parsed;
    }
    QByteArray bytes;
    if (!read(name, &bytes, error)) return false;
    return table->parse(bytes, name, wanted, error, keep);
}

} // namespace gtfs
