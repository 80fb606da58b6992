#pragma once
// Message boxes answered without a window while a Messages lives: each request is kept in `seen` and
// answered with `answer`.

#include "companion/messagebox.h"

#include <QList>

struct Messages {
    QList<MsgBoxRequest> seen;
    MsgResult answer = MsgResult::Ok;

    Messages() {
        setMsgBoxHandler([this](const MsgBoxRequest& r) {
            seen << r;
            return answer;
        });
    }
    ~Messages() { setMsgBoxHandler({}); }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
};
