/*
 * Keeps the ticket picture in m_image, so that painting and copying only have to hand over what
 * was drawn last. The image must match the panel's size and the screen's pixel ratio; makeImage()
 * sets up both, and setPreviewSize() and clear() call it when they no longer fit.
 */
#include "preview/SeirikenPreview.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

SeirikenPreview::SeirikenPreview(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("整理券プレビュー"));
    // Promises that paintEvent() covers the whole panel, which it does by filling it with white
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_menu = new QMenu(this);
    m_copy = m_menu->addAction(QStringLiteral("コピー(&C)"));
    connect(m_copy, &QAction::triggered, this, &SeirikenPreview::MnuHideCopy_Click);
    makeImage();
}

void SeirikenPreview::setPreviewSize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // An unchanged size returns early, which keeps the drawn ticket and sends no signal.
    if (size() == QSize(width, height) && !m_image.isNull()) return;
    setFixedSize(width, height);
    makeImage();
    update();
    emit previewSizeChanged();
}

void SeirikenPreview::makeImage() {
    // The image holds device pixels, so that a HiDPI screen shows the ticket sharp; drawing into it is in
    // the panel's own pixels.
    const qreal dpr = devicePixelRatioF();
    m_image = QImage(size() * dpr, QImage::Format_RGB32);
    m_image.setDevicePixelRatio(dpr);
    m_image.fill(Qt::white);
}

void SeirikenPreview::clear() {
    // Catches a changed pixel ratio too: a 200 x 100 panel moved to a screen at 1.5 needs 300 x
    // 150 pixels. No repaint is requested here.
    if (m_image.size() != size() * devicePixelRatioF()) makeImage();
    m_image.fill(Qt::white);
}

void SeirikenPreview::MnuHideCopy_Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(m_image);
}

void SeirikenPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(QPoint(0, 0), m_image);
}

void SeirikenPreview::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        m_menu->popup(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
