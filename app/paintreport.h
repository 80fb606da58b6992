#pragma once
// FirstPaint runs a function once each of the given windows has been painted on screen for the first
// time.
// PaintReport prints the line "painted" on standard output at that moment. Start-up measurements wait for
// that line; the program installs it only when FB_REPORT_PAINTED is set in its environment, and the
// programs it is measured against use the same class, so "painted" means the same for all of them.
// Header-only: it needs nothing but Qt Widgets.

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <utility>

class FirstPaint : public QObject {
  public:
    FirstPaint(const QList<QWidget*>& windows, std::function<void()> then) : m_then(std::move(then)) {
        for (QWidget* w : windows)
            m_waiting.insert(w);
        QCoreApplication::instance()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_waiting.isEmpty() || !object->isWidgetType()) return false;
        // A paint of any widget in the window counts (a window covered by its children gets none of
        // its own); one while the window is hidden or not yet exposed was not drawn on screen.
        QWidget* window = static_cast<QWidget*>(object)->window();
        const QWindow* handle = window->windowHandle();
        if (!window->isVisible() || !handle || !handle->isExposed()) return false;
        if (m_waiting.remove(window) && m_waiting.isEmpty()) {
            // Queued: run after the paint under way has been flushed to the window.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QCoreApplication::instance()->removeEventFilter(this);
                    if (m_then) m_then();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QSet<QWidget*> m_waiting;
    std::function<void()> m_then;
};

class PaintReport : public FirstPaint {
  public:
    explicit PaintReport(const QList<QWidget*>& windows)
        : FirstPaint(windows, [] {
              std::fputs("painted\n", stdout);
              std::fflush(stdout);
          }) {}
};
