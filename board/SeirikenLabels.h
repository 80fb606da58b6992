#pragma once
// The ticket-number label texts of the twelve label styles, as plain rules the board applies.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// W(n): n in full-width digits, two digits with a leading zero when `twoDigits` is not 0.
QString seirikenNumberText(int n, int16_t twoDigits);

// What SeirikenNumSet does to the labels for one style: label 1's font size, and the new text of each
// label 1..60 (no value: the label keeps its text).
struct SeirikenLabelPlan {
    int label1PointSize = 11;
    std::array<std::optional<QString>, 61> texts; // index 1..60; 0 unused
};
SeirikenLabelPlan seirikenLabelPlan(int16_t style, int16_t twoDigits);

// The entry of the label style list of the options dialog for `style` 0..11.
QString seirikenStyleListEntry(int style);
constexpr int kSeirikenStyleCount = 12;
