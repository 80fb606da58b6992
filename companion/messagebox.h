#pragma once
// Message boxes as the program shows them: a prompt, a set of buttons, an icon and a title. All of the
// program's messages go through MsgBox, so that tests can observe them (and answer them) instead of a
// real box appearing.

#include <QString>
#include <functional>

class QWidget;

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MsgBoxRequest {
    QString prompt;
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgResult defaultButton = MsgResult::Ok;
};

// The product name, the title of every message box for which no other title is given.
inline const QString kAppTitle = QStringLiteral("ポルカノ");

// Shows the box modally over `owner` and returns the button pressed.
MsgResult MsgBox(QWidget* owner, const MsgBoxRequest& request);

// Test seam: while a handler is installed, MsgBox hands every request to it and returns its answer
// instead of showing a box. Pass an empty function to show real boxes again.
using MsgBoxHandler = std::function<MsgResult(const MsgBoxRequest&)>;
void setMsgBoxHandler(MsgBoxHandler handler);
