/*
 * Builds http addresses from a bound address and port, draws text as a QR image, and shows both in
 * a window next to a pairing code. The address list and the image come from free functions that
 * need no window. The constructor makes the labels once; each show refills them and encodes only
 * the first address of the list. The window keeps the image at its base size, while the label may
 * receive a finer one for the screen.
 */
#include "remote/remotewindow.h"

#include <QLabel>
#include <QNetworkInterface>
#include <QPainter>
#include <QVBoxLayout>
#include <qrencode.h>

namespace remote {

namespace {
constexpr int kQuietZone = 4;
// Side of one QR module in logical pixels; show() multiplies it by the screen's pixel ratio.
constexpr int kModulePixels = 5;

QString urlOf(const QHostAddress& address, quint16 port) {
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(address.toString())
                             : address.toString();
    return QStringLiteral("http://%1:%2/").arg(host).arg(port);
}
} // namespace

QStringList pageUrls(const QHostAddress& bound, quint16 port) {
    if (bound != QHostAddress::Any && bound != QHostAddress::AnyIPv4) return {urlOf(bound, port)};
    QStringList urls;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) urls << urlOf(a, port);
    // Keeps the list from being empty, so show() has a first address to encode.
    if (urls.isEmpty()) urls << urlOf(QHostAddress::LocalHost, port);
    return urls;
}

QImage qrImage(const QByteArray& text, int module) {
    // Version 0 lets the library pick the smallest code that holds the text. The text is passed as
    // a C string and so ends at its first zero byte.
    QRcode* code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
    if (!code) return {};
    const int width = code->width;
    // The quiet zone counts on both sides: a code 21 modules wide at 5 pixels each gives (21 + 8)
    // * 5 = 145 pixels.
    const int side = (width + 2 * kQuietZone) * module;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
            // The lowest bit of each byte is the module's colour: 1 dark.
            if (code->data[y * width + x] & 1)
                p.fillRect((x + kQuietZone) * module, (y + kQuietZone) * module, module, module, Qt::black);
    // The painter must let go of the image before it is returned.
    p.end();
    // The library allocated the code, so it is released here; the early return above had nothing
    // to release.
    QRcode_free(code);
    return image;
}

// Qt::Window makes this a top-level window even when it has a parent. The labels are its children,
// so Qt deletes them with it.
Window::Window(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(kTitle);
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("スマートフォンやタブレットのブラウザで開き、接続番号を入れてください。"), this);
    intro->setWordWrap(true);
    m_urls = new QLabel(this);
    m_urls->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_urls->setAlignment(Qt::AlignCenter);
    // Sizes are scaled from the label's own font, so they follow the desktop's font setting.
    QFont urlFont = m_urls->font();
    urlFont.setPointSizeF(urlFont.pointSizeF() * 1.2);
    m_urls->setFont(urlFont);
    auto* codeCaption = new QLabel(QStringLiteral("接続番号"), this);
    codeCaption->setAlignment(Qt::AlignCenter);
    m_code = new QLabel(this);
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont codeFont = m_code->font();
    codeFont.setPointSizeF(codeFont.pointSizeF() * 3.5);
    codeFont.setBold(true);
    codeFont.setLetterSpacing(QFont::PercentageSpacing, 115);
    m_code->setFont(codeFont);
    m_picture = new QLabel(this);
    m_picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(intro);
    layout->addWidget(m_urls);
    layout->addWidget(m_picture);
    layout->addWidget(codeCaption);
    layout->addWidget(m_code);
    setAccessibleName(kTitle);
    m_code->setAccessibleName(QStringLiteral("接続番号"));
}

// Hides QWidget::show(), which is why the base version is called by its qualified name below.
// Calling it again replaces the texts and the picture.
void Window::show(const QStringList& urls, const QString& code) {
    m_urls->setText(urls.join(u'\n'));
    // Six digits in two groups of three read back without a slip.
    m_code->setText(code.left(3) + QStringLiteral(" ") + code.mid(3));
    // value(0) yields an empty string for an empty list, where indexing would be out of range.
    m_qr = qrImage(urls.value(0).toUtf8(), kModulePixels);
    // Drawn at the screen's own pixels, so the modules stay sharp on a HiDPI screen.
    const qreal ratio = devicePixelRatioF();
    QImage sharp = ratio > 1 ? qrImage(urls.value(0).toUtf8(), qRound(kModulePixels * ratio)) : m_qr;
    // Rounding can make the module size differ from the exact ratio, so the ratio is taken from
    // the real widths. At 1.5 a module is 8 pixels, a 145-pixel image becomes 232, and 232 / 145 =
    // 1.6 keeps it at 145 logical pixels.
    sharp.setDevicePixelRatio(ratio > 1 ? qreal(sharp.width()) / m_qr.width() : 1.0);
    m_picture->setPixmap(QPixmap::fromImage(sharp));
    adjustSize();
    QWidget::show();
    raise();
}

QString Window::urlText() const {
    return m_urls->text();
}

// Takes out the space that show() put between the groups; the label's own text is unchanged.
QString Window::codeText() const {
    return m_code->text().remove(u' ');
}

} // namespace remote
