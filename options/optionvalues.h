#pragma once
// What the rest of the program asks the options dialog, as plain values (no widgets): the dialog reads
// them from its controls at the moment they are asked for.

#include <cstdint>

// The information digits chosen on the digits page. A cell is the combo's position + 1, so a combo with
// no selection aims at the hidden cell 0. `column` is the data column (1..150), 0 when none is chosen.
struct InfoDigits {
    bool stopOrder = false;
    bool fromZero = false;
    int stopOrderCell = 0;
    bool ticketNumber = false;
    int ticketCell = 0;
    bool routeNumber = false;
    int routeCell = 0;
    bool dataColumn = false;
    int column = 0;
    int columnCell = 0;
};

// Which date the ticket preview prints. None: no choice ticked (a restored settings file can clear all
// three), which the route setting takes as the system date and the stop display as the fixed date.
enum class DatePolicy { None = -1, System = 0, Held = 1, Fixed = 2 };

// The sound boxes of the sounds page, numbered as the stepping rule and the tape count them.
enum class SoundSlot : int {
    Route = 0,
    Reset = 1,
    Chime = 3,
    ChimeByFlag1 = 4,
    ChimeByFlag2 = 5,
    ChimeByFlag3 = 6,
    Step = 7,
    StepByValue1 = 8,
    StepByValue2 = 9,
    StepByValue3 = 10,
};
