#pragma once
// Colours as the settings file and the companion dialogs keep them.

#include <QColor>
#include <cstdint>

namespace platform {

// Colours are kept as 32-bit colour references laid out 0x00BBGGRR (red in the low byte).
inline QColor fromColorRef(int32_t ref) {
    const auto v = static_cast<uint32_t>(ref);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
inline int32_t toColorRef(const QColor& c) {
    return int32_t(uint32_t(c.red()) | (uint32_t(c.green()) << 8) | (uint32_t(c.blue()) << 16));
}

} // namespace platform
