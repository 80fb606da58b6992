/*
 * Holds plain pointers that start null, and the null check steers the settings code. bindings()
 * pairs the controls that carry a value with their record fields; a save reads a field from its
 * control when the pointer is set and from the held values otherwise.
 */
#pragma once
// The options dialog's controls, shared by the files that build the dialog and bind its values. A
// control of a page not built yet is nullptr.

#include "options/frmOption.h"

#include <array>

// The control classes are declared in frmOption.h.
struct frmOption::Ui {
    std::array<QPushButton*, 6> Option1{};
    QButtonGroup* pageGroup = nullptr;
    // bindValues() fills only descendants of Frame1[page], so a control parented elsewhere would
    // miss its held value.
    std::array<QGroupBox*, 6> Frame1{};
    QPushButton* Command4 = nullptr;

    std::array<QLabel*, 2> Label3{};
    std::array<QLineEdit*, 2> Text2{};
    std::array<QPushButton*, 2> Command3{};
    std::array<QPushButton*, 2> Command10{};

    QCheckBox* Check1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLabel* Label15 = nullptr;
    std::array<QLabel*, 6> Label4{};
    std::array<ColorButton*, 3> Command5{};
    QComboBox* Combo2 = nullptr;
    QCheckBox* Check2 = nullptr;
    QGroupBox* Frame4 = nullptr;
    // Four separate either-or choices share this array; restoring a chosen button first zeroes the
    // held fields of its own group only.
    std::array<QRadioButton*, 8> Option3{};
    std::array<QGroupBox*, 3> Frame6{};
    std::array<QLineEdit*, 3> txtSelectPanel{};
    std::array<QPushButton*, 3> Command6{};
    std::array<QLabel*, 2> Label5{};
    QLabel* Label12 = nullptr;

    std::array<QGroupBox*, 2> Frame5{};
    std::array<ColorButton*, 3> Command8{};
    M_Degit* M_Degit1 = nullptr;
    std::array<QCheckBox*, 5> Check3{};
    std::array<QComboBox*, 5> Combo4{};
    QLabel* Label7 = nullptr;

    std::array<ColorButton*, 2> Command9{};
    QComboBox* Combo3 = nullptr;
    QCheckBox* Check4 = nullptr;

    std::array<QLabel*, 8> Label1{};
    // Indexed by SoundSlot value: StepByValue3 is 10, hence 11 entries, and index 2 has no slot.
    std::array<QLineEdit*, 11> txtSelectSound{};
    std::array<QPushButton*, 11> cmdSelectSound{};
    std::array<QPushButton*, 2> Option5{};
    QButtonGroup* soundGroup = nullptr;
    std::array<QGroupBox*, 2> Frame2{};
    QGroupBox* Frame8 = nullptr;
    QGroupBox* Frame9 = nullptr;
    std::array<QRadioButton*, 2> Option6{};
    std::array<QRadioButton*, 2> Option7{};
    std::array<QRadioButton*, 4> Option2{};
    QComboBox* Combo1 = nullptr;

    QCheckBox* chkUseSeiriPrev = nullptr;
    QGroupBox* Frame10 = nullptr;
    QLineEdit* txtSeiriPlgDir = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command11 = nullptr;
    QPlainTextEdit* txtPlginComment = nullptr;
    QListWidget* List1 = nullptr;
    QGroupBox* Frame7 = nullptr;
    std::array<QRadioButton*, 3> Option4{};
    // The label's text is itself the stored fixed date, so changing it changes what is saved.
    QLabel* Label10 = nullptr;
    QPushButton* Command7 = nullptr;
};
