// The kana reading of an announcement on arbitrary text (the bytes as UTF-8): never crashes, and the
// reading stays within a few characters for each one of the text, whatever its numbers and words.
#include "sound/SpeechReading.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The longest readings are of numbers (7777 is ナナセンナナヒャクナナジュウナナ, four a digit, and a
// unit like チョウ after a group) and of symbols that stand for a word (㍍ is メートル).
constexpr qsizetype kPerCharacter = 8;
constexpr qsizetype kSlack = 8;

speech::KanaReader& reader() {
    static speech::KanaReader r; // the program's dictionary, loaded once
    if (!r.ok()) {
        std::fprintf(stderr, "no reading dictionary: %s\n", qPrintable(r.error()));
        std::abort();
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString reading = reader().read(text);
    if (reading.size() > kPerCharacter * text.size() + kSlack) {
        std::fprintf(stderr, "reading of %lld characters is %lld long\n", (long long)text.size(),
                     (long long)reading.size());
        std::abort();
    }
    return 0;
}
