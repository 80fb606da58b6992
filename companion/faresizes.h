#pragma once
// The two sizes that the board, the options, the settings file and the fare data share.

constexpr int kFareCells = 60;    // the board's fare cells 1..60 (cell 0 is the hidden one)
constexpr int kDataColumns = 150; // Data(1)..Data(150) of a fare row
