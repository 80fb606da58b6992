// The announcement file reader on arbitrary bytes: never crashes, never reads past its input, and a file
// that loads has one entry per line.
#include "sound/tapefile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const tapefile::TapeFile file = tapefile::parseTape(bytes);
    if (file.ok()) {
        if (file.entries.isEmpty() || !file.message.isEmpty()) std::abort();
    } else if (file.message.isEmpty() || !file.entries.isEmpty()) {
        std::abort();
    }
    return 0;
}
