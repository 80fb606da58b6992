// The fare data file reader on arbitrary bytes: no crash, no read past the end, and results that agree
// with themselves.

#include "app/faretable.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FareFileResult r = readFareFile(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto found = int(r.records.size());
    if (r.bytesUsed < 0 || r.bytesUsed > qsizetype(size)) std::abort();
    if (found > (r.count > 0 ? r.count : 0)) std::abort();
    if (found * kRecordFixedBytes > r.bytesUsed) std::abort();
    if ((r.code == FareFileCode::Ok) != r.message.isEmpty()) std::abort();
    if (r.code == FareFileCode::Ok && (r.missing() != 0 || r.count > kFareRows)) std::abort();
    if (r.code == FareFileCode::ShortFile && r.missing() <= 0) std::abort();

    return 0;
}
