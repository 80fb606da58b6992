/*
 * Turns a message request into a modal Qt box and the pressed button back into a MsgResult. An
 * installed handler answers first and no box is built. Otherwise the request's button set becomes
 * a table pairing Qt buttons with results, which is used both to add the buttons and to translate
 * the answer.
 */
#include "companion/messagebox.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
// A static inside a function is built on first use, so the handler can be set even while other
// globals are still being initialised.
MsgBoxHandler& handler() {
    static MsgBoxHandler h;
    return h;
}

QMessageBox::Icon toQt(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void setMsgBoxHandler(MsgBoxHandler h) {
    handler() = std::move(h);
}

MsgResult MsgBox(QWidget* owner, const MsgBoxRequest& request) {
    if (handler()) return handler()(request);

    // Messages are written with CR LF line breaks; the box breaks lines at LF alone.
    QString prompt = request.prompt;
    prompt.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(toQt(request.icon), request.title.isEmpty() ? kAppTitle : request.title, prompt,
                    QMessageBox::NoButton, owner);
    struct Choice {
        QMessageBox::StandardButton button;
        MsgResult result;
    };
    QList<Choice> choices;
    switch (request.buttons) {
    case MsgButtons::Ok:
        choices = {{QMessageBox::Ok, MsgResult::Ok}};
        break;
    case MsgButtons::OkCancel:
        choices = {{QMessageBox::Ok, MsgResult::Ok}, {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    case MsgButtons::YesNo:
        choices = {{QMessageBox::Yes, MsgResult::Yes}, {QMessageBox::No, MsgResult::No}};
        break;
    case MsgButtons::YesNoCancel:
        choices = {{QMessageBox::Yes, MsgResult::Yes},
                   {QMessageBox::No, MsgResult::No},
                   {QMessageBox::Cancel, MsgResult::Cancel}};
        break;
    }
    for (const Choice& c : choices) {
        QPushButton* b = box.addButton(c.button);
        // A default that is not among the buttons matches nothing: YesNo with the request's
        // initial value Ok sets no default here, and Qt picks one itself.
        if (c.result == request.defaultButton) box.setDefaultButton(b);
    }
    const auto pressed = QMessageBox::StandardButton(box.exec());
    for (const Choice& c : choices)
        if (c.button == pressed) return c.result;
    // Closing the box counts as its cancel or no button, or OK when that is all it has.
    if (request.buttons == MsgButtons::Ok) return MsgResult::Ok;
    if (request.buttons == MsgButtons::YesNo) return MsgResult::No;
    return MsgResult::Cancel;
}
