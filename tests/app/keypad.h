#pragma once
// Keying a route on the console's keypad as a driver does: 系統, the route digits, 区間, the section
// digits, then the keypad's "リセット".

#include "app/frmCtl.h"

#include <QList>
#include <QPushButton>
#include <QString>

inline QList<int> keypadKeys(const QString& route, const QString& section) {
    QList<int> keys{10};
    for (QChar c : route)
        keys << c.digitValue();
    keys << 11;
    for (QChar c : section)
        keys << c.digitValue();
    return keys;
}

inline void keyRoute(frmCtl* panel, const QString& route, const QString& section) {
    for (int k : keypadKeys(route, section))
        panel->CommandButton1(k)->click();
    panel->Command1(1)->click();
}
