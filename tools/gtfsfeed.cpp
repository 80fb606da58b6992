#include "tools/gtfsfeed.h"

#include "companion/runtimeerror.h"
#include "companion/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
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
    if (line > 0) return say("%1, line %2: %3", "%1 の %2 行目: %3").arg(file).arg(line).arg(message);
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
// value is taken as it stands, and one that held doubled quotes is rebuilt in `store`.
class CsvReader {
  public:
    CsvReader(const char* begin, const char* end, std::deque<std::string>* store)
        : m_p(begin), m_end(end), m_store(store) {}

    enum Result { Record, Skipped, End };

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
        if (m_p >= m_end) return End;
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
                if (!quoted(fields, error)) return End;
            } else {
                const char* from = p;
                while (p < end && !kStops.at[static_cast<unsigned char>(*p)])
                    ++p;
                m_p = p;
                fields->push_back(trimmed(std::string_view(from, size_t(p - from))));
            }
            if (!skipping && keep && int(fields->size()) == keyField + 1 && !(*keep)(fields->back()))
                skipping = true;
            if (m_p >= m_end) break;
            if (*m_p == ',') {
                ++m_p;
                continue;
            }
            endLine();
            break;
        }
        if (keep && int(fields->size()) <= keyField && !(*keep)(std::string_view())) skipping = true;
        return skipping ? Skipped : Record;
    }

  private:
    void endLine() {
        if (*m_p == '\r' && m_p + 1 < m_end && m_p[1] == '\n') ++m_p;
        ++m_p;
        ++m_line;
    }

    bool quoted(std::vector<std::string_view>* fields, QString* error) {
        const int openLine = m_line;
        const char* from = ++m_p;
        std::string* rebuilt = nullptr;
        for (;;) {
            const char* q = static_cast<const char*>(std::memchr(m_p, '"', size_t(m_end - m_p)));
            if (!q) {
                *error = say("a quoted value is never closed", "引用符で始まる値が閉じていません");
                m_errorLine = openLine;
                return false;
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
                return false;
            }
            return true;
        }
    }

    void countLines(const char* from, const char* to) {
        for (const char* c = from; c < to; ++c)
            if (*c == '\n' || (*c == '\r' && (c + 1 >= to || c[1] != '\n'))) ++m_line;
    }

    const char* m_p;
    const char* m_end;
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

// The longest key with its commas that whole chunks are matched against (one comparison of the chunk per
// byte of it): beyond it lines are matched one by one.
constexpr size_t kChunkKey = 12;

// The key of a run of lines, followed by the comma that ends it, padded so that it can be compared
// sixteen bytes at a time.
struct RunKey {
    int field = -1;
    size_t size = 0; // with the comma
    char bytes[64 + 16] = {};
    // What whole chunks are matched against: the key and its comma, after the comma before it when the
    // key is not the first field; empty when the key is too long for that to pay.
    size_t patternSize = 0;
    char pattern[kChunkKey] = {};

    // False for a key that runs are not passed over by: an empty one, or one too long to be worth it.
    bool set(std::string_view key, int keyField) {
        field = -1;
        if (key.empty() || key.size() + 1 > 64 || keyField < 0 || keyField >= 64) return false;
        std::memset(bytes, 0, sizeof bytes);
        std::memcpy(bytes, key.data(), key.size());
        bytes[key.size()] = ',';
        size = key.size() + 1;
        field = keyField;
        patternSize = 0;
        if (keyField <= 1 && size + size_t(keyField) <= kChunkKey) {
            patternSize = size + size_t(keyField);
            pattern[0] = ',';
            std::memcpy(pattern + keyField, bytes, size);
        }
        return true;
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
    static uint64_t eq(const char* base, char c) {
        uint64_t m = 0;
        for (int i = 0; i < 64; ++i)
            m |= uint64_t(base[i] == c) << i;
        return m;
    }
    static Chunk load(const char* base, const char* end) {
        Chunk c;
        uint64_t cr = 0;
        for (int i = 0; i < 64; ++i) {
            const char b = base[i];
            c.nl |= uint64_t(b == '\n') << i;
            c.comma |= uint64_t(b == ',') << i;
            c.odd |= uint64_t(b == '"') << i;
            cr |= uint64_t(b == '\r') << i;
        }
        c.odd |= loneCrs(cr, c.nl, base, end);
        return c;
    }
    static bool keyAt(const char* s, const char* end, const RunKey& key) {
        if (size_t(end - s) < key.size) return false;
        for (size_t i = 0; i < key.size; ++i)
            if (s[i] != key.bytes[i]) return false;
        return true;
    }
};

#if defined(__SSE2__)
inline uint64_t bytesEqual16(__m128i b, char c) {
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(c))));
}

struct Sse2Scan {
    static int count(uint64_t x) { return bitCount(x); }
    // Written out: the compiler does not unroll the loop of four at the optimisation level of the build.
    static uint64_t eq(const char* base, char c) {
        const __m128i b = _mm_set1_epi8(c);
        const auto at = [&](int k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * k));
            return uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, b)))) << (16 * k);
        };
        return at(0) | at(1) | at(2) | at(3);
    }
    static Chunk load(const char* base, const char* end) {
        Chunk c;
        uint64_t cr = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * k));
            c.nl |= bytesEqual16(b, '\n') << (16 * k);
            c.comma |= bytesEqual16(b, ',') << (16 * k);
            c.odd |= bytesEqual16(b, '"') << (16 * k);
            cr |= bytesEqual16(b, '\r') << (16 * k);
        }
        c.odd |= loneCrs(cr, c.nl, base, end);
        return c;
    }
    // Sixteen bytes a step while the text has them; the last few of a key at the very end of the text one
    // by one, so that no load reaches past it.
    static bool keyAt(const char* s, const char* end, const RunKey& key) {
        if (size_t(end - s) < key.size) return false;
        size_t i = 0;
        for (; i + 16 <= key.size; i += 16)
            if (!equal16(s + i, key.bytes + i, 0xFFFF)) return false;
        if (i == key.size) return true;
        const unsigned want = (1u << (key.size - i)) - 1;
        if (end - (s + i) >= 16) return equal16(s + i, key.bytes + i, want);
        for (; i < key.size; ++i)
            if (s[i] != key.bytes[i]) return false;
        return true;
    }
    static bool equal16(const char* a, const char* b, unsigned want) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        return (unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & want) == want;
    }
};
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FB_GTFS_AVX2 1
#define FB_GTFS_AVX2_TARGET __attribute__((target("avx2,popcnt")))
// Thirty-two bytes a step, for the processors that have it (looked up once at run time).
struct Avx2Scan {
    FB_GTFS_AVX2_TARGET static int count(uint64_t x) { return __builtin_popcountll(x); }
    FB_GTFS_AVX2_TARGET static uint64_t equal32(__m256i b, char c) {
        return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(c))));
    }
    FB_GTFS_AVX2_TARGET static uint64_t eq(const char* base, char c) {
        return equal32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base)), c) |
               equal32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 32)), c) << 32;
    }
    FB_GTFS_AVX2_TARGET static Chunk load(const char* base, const char* end) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 32));
        Chunk c;
        c.nl = equal32(lo, '\n') | equal32(hi, '\n') << 32;
        c.comma = equal32(lo, ',') | equal32(hi, ',') << 32;
        c.odd = equal32(lo, '"') | equal32(hi, '"') << 32;
        const uint64_t cr = equal32(lo, '\r') | equal32(hi, '\r') << 32;
        c.odd |= loneCrs(cr, c.nl, base, end);
        return c;
    }
    FB_GTFS_AVX2_TARGET static bool keyAt(const char* s, const char* end, const RunKey& key) {
        return Sse2Scan::keyAt(s, end, key);
    }
};
#endif

// Past whole chunks of lines that all hold the key, from the line at `p` on, 64 bytes at a time without a
// branch per line: where the key is the first field, every line start must begin a match of the key and
// its comma; where it is the second, the first comma after every line start (found by letting a carry run
// from each start through the bytes that are neither commas nor line feeds) must begin a match of the
// comma, the key and its comma. The start of the first line not known to be passed is returned, with
// `passed` counting the lines before it; a chunk with a quote or a lone CR, or with a line of another key,
// is left to the line-by-line pass.
template <class Scan>
inline __attribute__((always_inline)) const char* passChunks(const char* p, const char* end,
                                                             const RunKey& key, int* passed) {
    if (key.patternSize == 0) return p;
    const char* line = p; // where the line that the next chunk begins in starts
    uint64_t startIn = 1; // whether a line starts at the next chunk's first byte
    uint64_t carryIn = 0; // a carry from a line whose first comma lies in the next chunk
    // The matches of the pattern are looked at up to its size past the chunk.
    for (const char* base = p; end - base >= 64 + int(kChunkKey); base += 64) {
        const uint64_t nl = Scan::eq(base, '\n');
        const uint64_t odd = Scan::eq(base, '"') | loneCrs(Scan::eq(base, '\r'), nl, base, end);
        if (odd) break;
        const uint64_t starts = (nl << 1) | startIn;
        uint64_t match = ~0ULL;
        for (size_t j = 0; j < key.patternSize; ++j)
            match &= Scan::eq(base + j, key.pattern[j]);
        uint64_t want = starts;
        uint64_t carryOut = 0;
        if (key.field == 1) {
            const uint64_t ends = Scan::eq(base, ',') | nl;
            const uint64_t others = ~ends;
            const uint64_t sum = others + starts;
            const uint64_t total = sum + carryIn;
            carryOut = uint64_t(sum < others) | uint64_t(total < sum);
            want = total & ends;
        }
        if (want & ~match) break;
        carryIn = carryOut;
        startIn = nl >> 63;
        if (nl) {
            *passed += Scan::count(nl);
            line = base + 64 - __builtin_clzll(nl);
        }
    }
    return line;
}

// Past the lines from `p` on that are plain and hold `key` in its field: the start of the first line that
// is not such, or that lies too near the end of the text to be looked at 64 bytes at a time; `lines` the
// number passed. The chunks are looked at once each, a line's key compared without leaving them, so that a
// line passed over costs a few instructions: the large files are mostly lines of other routes.
template <class Scan>
inline __attribute__((always_inline)) const char* passRunWith(const char* p, const char* end,
                                                              const RunKey& key, int* lines) {
    // Counted here and stored once: a store through `lines` could alias the key's bytes, which would
    // then be loaded again for every line.
    int passed = 0;
    const auto done = [&](const char* at) {
        *lines = passed;
        return at;
    };
    p = passChunks<Scan>(p, end, key, &passed);
    const char* base = p;
    if (end - base < 64) return done(p);
    Chunk m = Scan::load(base, end);
    int pos = 0; // where the line starts in the chunk
    for (;;) {
        const char* const line = base + pos;
        const char* k = line;
        if (key.field > 0) {
            uint64_t cs = m.comma >> pos;
            for (int f = 1; f < key.field && cs; ++f)
                cs &= cs - 1;
            if (!cs) {
                // The key lies past the chunk: the chunk starts again at the line.
                if (pos == 0 || end - line < 64) return done(line);
                base = line;
                m = Scan::load(base, end);
                pos = 0;
                continue;
            }
            const int c = pos + __builtin_ctzll(cs);
            if (m.nl & ((1ULL << c) - 1) & (~0ULL << pos)) return done(line); // a short line
            k = base + c + 1;
        }
        if (!Scan::keyAt(k, end, key)) return done(line);
        // Its line feed, looked for past the chunk where the line is long.
        uint64_t from = ~0ULL << pos;
        for (;;) {
            const uint64_t nl = m.nl & from;
            const uint64_t before = nl ? (nl & (0 - nl)) - 1 : ~0ULL;
            if (m.odd & from & before) return done(line);
            if (nl) {
                pos = __builtin_ctzll(nl) + 1;
                break;
            }
            base += 64;
            if (end - base < 64) return done(line);
            m = Scan::load(base, end);
            from = ~0ULL;
        }
        ++passed;
        if (pos == 64) {
            base += 64;
            if (end - base < 64) return done(base);
            m = Scan::load(base, end);
            pos = 0;
        }
    }
}

// Each scan in one function, its loads and comparisons inlined into the loops.
#if defined(FB_GTFS_AVX2)
FB_GTFS_AVX2_TARGET __attribute__((flatten)) const char* passRunAvx2(const char* p, const char* end,
                                                                     const RunKey& key, int* lines) {
    return passRunWith<Avx2Scan>(p, end, key, lines);
}
#endif
#if defined(__SSE2__)
__attribute__((flatten)) const char* passRunSse2(const char* p, const char* end, const RunKey& key,
                                                 int* lines) {
    return passRunWith<Sse2Scan>(p, end, key, lines);
}
#endif
__attribute__((flatten)) const char* passRunPlain(const char* p, const char* end, const RunKey& key,
                                                  int* lines) {
    return passRunWith<PlainScan>(p, end, key, lines);
}

enum class Scanner { Plain, Sse2, Avx2 };

Scanner fastestScanner() {
#if defined(FB_GTFS_AVX2)
    // Asked while globals are being made, perhaps before the processor's features are looked up.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return Scanner::Avx2;
#endif
#if defined(__SSE2__)
    return Scanner::Sse2;
#else
    return Scanner::Plain;
#endif
}

const Scanner g_fastest = fastestScanner();
Scanner g_scanner = g_fastest;

const char* passRun(const char* p, const char* end, const RunKey& key, int* lines) {
    switch (g_scanner) {
#if defined(FB_GTFS_AVX2)
    case Scanner::Avx2:
        return passRunAvx2(p, end, key, lines);
#endif
#if defined(__SSE2__)
    case Scanner::Sse2:
        return passRunSse2(p, end, key, lines);
#endif
    default:
        return passRunPlain(p, end, key, lines);
    }
}

} // namespace

void setPortableScanForTest(bool portable) {
    g_scanner = portable ? Scanner::Plain : g_fastest;
}

namespace {

// The rows of the text from the reader's position on, the values of the wanted columns (`source`: their
// fields in the file) appended to `values`. A line without quotes or a lone CR, as nearly every line of a
// feed is, is read here, and no further than its key until the line is known to be wanted, with a run of
// lines of the same key (the stop times of one trip) decided once: the large files are read for the few
// rows of one route. Anything else is the reader's, record by record. False, with `problem` set, for text
// the reader cannot take.
bool readRows(CsvReader& reader, const char* end, const std::vector<int>& source, int keyField,
              const std::function<bool(std::string_view)>* keep, std::vector<std::string_view>* values,
              std::vector<int>* lines, QString* problem) {
    int last = 0; // the last field a wanted column needs
    for (int f : source)
        last = std::max(last, f);
    const int all = last + 1; // commas that end every wanted field
    const bool lineByLine = all <= kTracked;
    const char* at[kTracked];
    std::vector<std::string_view> fields;
    std::string_view lastKey;
    bool lastKept = false;
    bool decided = false;
    LineEnds ends(reader.position(), end);
    RunKey run;
    bool passable = false; // whether lines of the last key can be passed over by the run's key
    bool repeated = false; // whether the last key has been seen on two lines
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
        if (p >= end) return true;
        if (passable && !lastKept) {
            int passed = 0;
            const char* const next = passRun(p, end, run, &passed);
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
            const CsvReader::Result r = reader.next(&fields, &line, problem, keyField, keep);
            if (r == CsvReader::End) return problem->isEmpty();
            if (r == CsvReader::Skipped || blankRecord(fields)) continue;
            lines->push_back(line);
            for (int f : source)
                values->push_back(f >= 0 && size_t(f) < fields.size() ? fields[size_t(f)]
                                                                      : std::string_view());
            continue;
        }
        const char* lineEnd = nl > p && nl[-1] == '\r' ? nl - 1 : nl;
        const int line = reader.line();
        reader.skipLine(nl < end ? nl + 1 : end);
        commas = 0;
        if (keep) {
            findCommas(p, lineEnd, keyField + 1);
            const std::string_view key = field(keyField, p, lineEnd);
            if (!decided || !same(key, lastKey)) {
                lastKept = (*keep)(key);
                lastKey = key;
                passable = false;
                repeated = false;
                decided = true;
            } else if (!repeated) {
                // A run is looked for from a key's second line on: in a file of one line per key (the
                // stops), setting one up for every line would cost more than it passes.
                passable = run.set(key, keyField);
                repeated = true;
            }
            if (!lastKept) continue;
            commas = 0;
        }
        findCommas(p, lineEnd, all);
        if (commas == 0 && trimmedBoth(p, lineEnd).empty()) continue; // a blank line
        lines->push_back(line);
        for (int f : source)
            values->push_back(f >= 0 ? field(f, p, lineEnd) : std::string_view());
    }
}

} // namespace

bool Table::parse(const QByteArray& bytes, const QString& file, std::initializer_list<Column> wanted,
                  Error* error, const Keep& keepRows) {
    m_bytes = bytes;
    m_file = file;
    m_width = wanted.size();
    m_present.assign(m_width, false);
    m_values.clear();
    m_lines.clear();
    m_unquoted.clear();

    const char* begin = m_bytes.constData();
    const char* end = begin + m_bytes.size();
    if (m_bytes.startsWith("\xEF\xBB\xBF")) begin += 3;
    CsvReader reader(begin, end, &m_unquoted);
    std::vector<std::string_view> fields;
    int line = 0;
    QString problem;

    // The header: the first line that is not blank.
    bool haveHeader = false;
    while (reader.next(&fields, &line, &problem) == CsvReader::Record)
        if (!blankRecord(fields)) {
            haveHeader = true;
            break;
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
    if (!readRows(reader, end, source, keyField, keep, &m_values, &m_lines, &problem)) {
        *error = makeError(file, reader.m_errorLine, problem);
        return false;
    }
    if (keep) compact();
    return true;
}

void Table::compact() {
    const char* const begin = m_bytes.constData();
    const char* const end = begin + m_bytes.size();
    const auto inFile = [&](std::string_view v) { return !v.empty() && v.data() >= begin && v.data() < end; };
    size_t kept = 0;
    for (std::string_view v : m_values)
        if (inFile(v)) kept += v.size();
    if (kept > size_t(m_bytes.size()) / 4) return;
    // Copied into storage sized once, so that the views into it stay where they are.
    std::string& store = m_unquoted.emplace_back();
    store.reserve(kept);
    for (std::string_view& v : m_values) {
        if (v.empty()) v = std::string_view(); // nothing left pointing into the file let go
        if (!inFile(v)) continue;
        const size_t at = store.size();
        store.append(v);
        v = std::string_view(store.data() + at, v.size());
    }
    m_bytes = QByteArray();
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

bool Feed::open(const QString& path, Error* error) {
    m_path = path;
    const QFileInfo info(path);
    if (info.isDir()) {
        m_dir = info.absoluteFilePath();
        // System entries too (a pipe, a dangling link): such a file is there, and is refused when read.
        m_files = QDir(m_dir).entryList(QDir::Files | QDir::System);
        return true;
    }
    if (!info.exists()) {
        *error = makeError(path, 0, say("does not exist", "ありません"));
        return false;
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
// folder).
zip_int64_t locate(zip_t* za, const QString& name) {
    const QByteArray n = name.toUtf8();
    zip_int64_t i = zip_name_locate(za, n.constData(), 0);
    if (i < 0) i = zip_name_locate(za, n.constData(), ZIP_FL_NODIR);
    return i;
}

// A file of a folder by its name, else by its name in another case (Stops.txt).
QString inFolder(const QString& dir, const QStringList& files, const QString& name) {
    if (files.contains(name)) return QDir(dir).filePath(name);
    for (const QString& f : files)
        if (f.compare(name, Qt::CaseInsensitive) == 0) return QDir(dir).filePath(f);
    return QString();
}

} // namespace

bool Feed::has(const QString& name) const {
    if (m_zip) return locate(m_zip->archive, name) >= 0;
    return !inFolder(m_dir, m_files, name).isEmpty();
}

bool Feed::read(const QString& name, QByteArray* bytes, Error* error) const {
    bytes->clear();
    if (!m_zip) {
        const QString path = inFolder(m_dir, m_files, name);
        if (path.isEmpty()) {
            *error = makeError(name, 0, say("is missing from the feed", "フィードにありません"));
            return false;
        }
        QFile f;
        if (const int failure = safefile::openForReading(path, f)) {
            *error =
                makeError(path, 0, say("cannot be read: %1", "読めません: %1").arg(failureText(failure)));
            return false;
        }
        if (f.size() > kMaxFileBytes) {
            *error = makeError(name, 0, tooLarge(f.size()));
            return false;
        }
        // One read of the size the file has, where readAll would grow its buffer step by step.
        bytes->resize(f.size());
        const qint64 got = f.read(bytes->data(), f.size());
        if (got >= 0) bytes->resize(got);
        if (got < 0 || f.error() != QFileDevice::NoError) {
            *error = makeError(
                path, 0, say("cannot be read: %1", "読めません: %1").arg(failureText(rterr::kDeviceIo)));
            return false;
        }
        return true;
    }
    zip_t* za = m_zip->archive;
    const zip_int64_t index = locate(za, name);
    if (index < 0) {
        *error = makeError(name, 0, say("is missing from the feed", "フィードにありません"));
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        *error = makeError(name, 0, zipMessage(zip_error_code_zip(zip_get_error(za))));
        return false;
    }
    if (st.size > zip_uint64_t(kMaxFileBytes)) {
        *error = makeError(name, 0, tooLarge(qint64(st.size)));
        return false;
    }
    zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(index), 0);
    if (!zf) {
        *error = makeError(name, 0, zipMessage(zip_error_code_zip(zip_get_error(za))));
        return false;
    }
    // Never more than the declared size: one byte beyond it is enough to know the entry lies.
    bytes->resize(qsizetype(st.size) + 1);
    qint64 got = 0;
    bool ok = true;
    QString problem;
    for (;;) {
        const zip_int64_t n = zip_fread(zf, bytes->data() + got, zip_uint64_t(bytes->size() - got));
        if (n < 0) {
            ok = false;
            problem = zipMessage(zip_error_code_zip(zip_file_get_error(zf)));
            break;
        }
        if (n == 0) break;
        got += n;
        if (got > qint64(st.size)) {
            ok = false;
            problem =
                say("holds more than the size its zip entry declares", "zip の記録より大きい内容があります");
            break;
        }
    }
    zip_fclose(zf);
    if (ok && got != qint64(st.size)) {
        ok = false;
        problem = say("is shorter than its zip entry declares", "zip の記録より短い内容です");
    }
    if (!ok) {
        bytes->clear();
        *error = makeError(name, 0, problem);
        return false;
    }
    bytes->resize(got);
    return true;
}

bool Feed::table(const QString& name, bool required, std::initializer_list<Table::Column> wanted,
                 Table* table, Error* error, const Table::Keep& keep) const {
    if (!has(name)) {
        if (required) {
            *error = makeError(name, 0, say("is missing from the feed", "フィードにありません"));
            return false;
        }
        table->setEmpty(name, wanted.size());
        return true;
    }
    QByteArray bytes;
    if (!read(name, &bytes, error)) return false;
    return table->parse(bytes, name, wanted, error, keep);
}

} // namespace gtfs
