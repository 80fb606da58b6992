// The reading dictionary on arbitrary bytes: never crashes, keeps to its bounds, reports every line it
// skips with the file and line, and applying it to a text never loops or reads past the text.
#include "sound/ReadingDictionary.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const speech::ReadingDictionary dict =
        speech::ReadingDictionary::parse(bytes, QStringLiteral("readings.txt"));
    if (dict.size() > speech::ReadingDictionary::kMaxEntries) std::abort();
    for (const QString& problem : dict.problems())
        if (!problem.startsWith(QStringLiteral("readings.txt:"))) std::abort();
    // The same bytes as a text: every reading is bounded, so the result is too.
    const QString text = QString::fromUtf8(bytes.left(4096));
    const QString applied = dict.apply(text);
    if (applied.size() > text.size() * speech::ReadingDictionary::kMaxReadingLength) std::abort();
    return 0;
}
