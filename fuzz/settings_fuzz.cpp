// The settings file reader on arbitrary bytes: it must never read past the end or crash, and whatever
// it takes in must write out again.
#include "options/SettingsRecord.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    SettingsRecord record;
    decodeSettings(bytes, record);
    (void)encodeSettings(record);
    return 0;
}
