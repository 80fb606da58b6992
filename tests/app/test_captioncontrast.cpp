// The console's disabled buttons, measured on a picture of the panel: their captions stay readable on
// the yellow, green and grey faces (a contrast of 3:1 or more by relative luminance), yet look unlike
// the caption of a button that can be pressed.
#include "app/frmCtl.h"
#include "app/panelwidgets.h"

#include <QHash>
#include <QPushButton>
#include <QTest>
#include <cmath>

namespace {
double luminance(const QColor& c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Measured {
    QColor face, caption;
    double ratio = 0;
};

// Inside the button's border: the face is the commonest colour, the caption the pixel that stands out
// from it most (the core of a stroke, past its anti-aliased edge).
Measured measure(const QImage& shot, const QWidget& panel, const QWidget* button) {
    const qreal dpr = shot.devicePixelRatio();
    const QRect inner(button->mapTo(&panel, QPoint(3, 3)) * dpr, (button->size() - QSize(6, 6)) * dpr);
    QHash<QRgb, int> counts;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            ++counts[shot.pixel(x, y)];
    Measured m;
    // A gradient face can have two shades of one count: the lighter wins, whatever the hash order.
    int most = 0;
    QRgb face = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() < most || (it.value() == most && it.key() < face)) continue;
        most = it.value();
        face = it.key();
    }
    m.face = QColor(face);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double r = contrast(QColor(it.key()), m.face);
        if (r <= m.ratio) continue;
        m.ratio = r;
        m.caption = QColor(it.key());
    }
    return m;
}

QString describe(const Measured& m) {
    return QStringLiteral("caption %1 on %2: %3:1")
        .arg(m.caption.name(), m.face.name())
        .arg(m.ratio, 0, 'f', 2);
}
} // namespace

class CaptionContrastTest : public QObject {
    Q_OBJECT
  private slots:
    // Before a route is set: the step buttons (yellow), the tape buttons (green, and the grey small
    // ones) and display clear (grey) are disabled. One of each pair is enabled to stand beside them.
    void disabledCaptionsReadButLookDisabled_data() {
        QTest::addColumn<QString>("disabled");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("yellow step button") << "Command2(0)"
                                            << "Command2(1)";
        QTest::newRow("green tape button") << "cmdTapeBack"
                                           << "cmdTapeNext";
        QTest::newRow("grey tape button") << "cmdTapeSet"
                                          << "Command8";
        QTest::newRow("grey display clear") << "Check1"
                                            << "Command4";
        QTest::newRow("display clear, pressed") << "Check1 pressed"
                                                << "Command4";
    }
    void disabledCaptionsReadButLookDisabled() {
        QFETCH(QString, disabled);
        QFETCH(QString, enabled);
        frmCtl panel;
        panel.resize(353, 173);
        const QHash<QString, QPushButton*> buttons{
            {"Command2(0)", panel.Command2(0)},   {"Command2(1)", panel.Command2(1)},
            {"cmdTapeBack", panel.cmdTapeBack()}, {"cmdTapeNext", panel.cmdTapeNext()},
            {"cmdTapeStop", panel.cmdTapeStop()}, {"cmdTapeSet", panel.cmdTapeSet()},
            {"Check1", panel.Check1()},           {"Check1 pressed", panel.Check1()},
            {"Command4", panel.Command4()},       {"Command8", panel.Command8()}};
        if (disabled.endsWith(QLatin1String("pressed"))) panel.Check1()->setChecked(true);
        QPushButton* off = buttons.value(disabled);
        QPushButton* on = buttons.value(enabled);
        panel.grpM_Tape()->setEnabled(true); // as once a speech engine is there
        on->setEnabled(true);
        QVERIFY(!off->isEnabled() && on->isEnabled());

        const QImage shot = panel.grab().toImage();
        const Measured d = measure(shot, panel, off);
        const Measured e = measure(shot, panel, on);
        qInfo().noquote() << "disabled" << describe(d) << "| enabled" << describe(e);
        QVERIFY2(d.ratio >= 3.0, qPrintable(describe(d)));
        // Not the enabled caption: weaker on its face, and a colour plainly apart from the live one.
        const QString both = describe(d) + ", enabled " + describe(e);
        QVERIFY2(e.ratio > d.ratio, qPrintable(both));
        QVERIFY2(contrast(d.caption, e.caption) >= 1.5, qPrintable(both));
    }
};

QTEST_MAIN(CaptionContrastTest)
#include "test_captioncontrast.moc"
