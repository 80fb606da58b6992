#pragma once
// Message boxes answered without a window while a Messages lives: each request is kept in `seen` and
// answered with `answer`.

#include "companion/messagebox.h"

#include <QList>
#include <QStringList>

struct Messages {
    QList<MsgBoxRequest> seen;
    MsgResult answer = MsgResult::Ok;

    explicit Messages(MsgResult answerWith = MsgResult::Ok) : answer(answerWith) {
        setMsgBoxHandler([this](const MsgBoxRequest& r) {
            seen << r;
            return answer;
        });
    }
    ~Messages() { setMsgBoxHandler({}); }
    // The texts asked so far, in order.
    QStringList prompts() const {
        QStringList texts;
        for (const MsgBoxRequest& r : seen)
            texts << r.prompt;
        return texts;
    }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
};
