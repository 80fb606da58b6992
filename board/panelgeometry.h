#pragma once
// Where everything sits on the fare board: the 60 fare cells, their ticket-number labels and the windows
// of the built-in panel picture behind them. The board places its children from these tables and the
// panel generator draws its windows from them, so the picture and the cells cannot drift apart.
// Positions are kept in twips, as the board's layout has always been written; pixels are twips / 15.

#include "companion/platform.h"

#include <QRect>
#include <QSize>
#include <array>

namespace panel {

constexpr int kRows = 5;
constexpr int kColumns = 12;
constexpr int kCellCount = kRows * kColumns;

// The board window and its built-in picture (one pixel narrower: the last column shows the window's
// own button-face background).
constexpr QSize kBoardSizeTwips{11340, 3510};
constexpr QSize kPictureSize{755, 234};

// A fare cell (Keta 4 at size class 0) and a ticket-number label.
constexpr QSize kCellSizeTwips{780, 300};
constexpr QSize kLabelSizeTwips{780, 240};

constexpr std::array<int, kRows> kCellTop{600, 1170, 1740, 2280, 2835};
constexpr std::array<int, kRows> kLabelTop{375, 945, 1500, 2055, 2610};
constexpr std::array<int, kColumns> kCellLeft{645,  1515, 2370, 3240, 4110, 4965,
                                              5835, 6705, 7560, 8430, 9285, 10155};
constexpr std::array<int, kColumns> kLabelLeft{645,  1515, 2370, 3240, 4095, 4965,
                                               5820, 6690, 7545, 8415, 9285, 10155};

constexpr int rowOf(int index) {
    return (index - 1) / kColumns;
} // 0-based row of cell 1..60
constexpr int columnOf(int index) {
    return (index - 1) % kColumns;
} // 0-based column of cell 1..60

// Top edge of cell / label 1..60 in twips, with the few that were placed off the grid.
constexpr int cellTopTwips(int index) {
    return index == 11 ? 585 : kCellTop[rowOf(index)];
}
constexpr int labelTopTwips(int index) {
    switch (index) {
    case 11:
    case 12:
        return 360;
    case 24:
        return 930;
    case 35:
        return 1515;
    default:
        return kLabelTop[rowOf(index)];
    }
}

constexpr QRect twipsRect(int left, int top, QSize size) {
    return QRect(platform::twipsToPixels(left), platform::twipsToPixels(top),
                 platform::twipsToPixels(size.width()), platform::twipsToPixels(size.height()));
}

// Cell and label 1..60 in pixels.
constexpr QRect cellRect(int index) {
    return twipsRect(kCellLeft[columnOf(index)], cellTopTwips(index), kCellSizeTwips);
}
constexpr QRect labelRect(int index) {
    return twipsRect(kLabelLeft[columnOf(index)], labelTopTwips(index), kLabelSizeTwips);
}

// The grey digit window of the picture behind cell 1..60: the cell with a one-pixel bevel round it.
constexpr QRect digitWindowRect(int index) {
    return cellRect(index).adjusted(-1, -1, 1, 1);
}

// The black strip behind label 1..60: as wide as the digit window, from the label's top down to the
// digit window (the label's lowest pixels lie over the window's bevel).
constexpr QRect labelStripRect(int index) {
    const QRect label = labelRect(index);
    const QRect window = digitWindowRect(index);
    return QRect(window.left(), label.top(), window.width(), window.top() - label.top());
}

} // namespace panel
