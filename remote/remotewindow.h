#pragma once
// The small window "リモート操作盤": the page's address, the pairing code in large digits and a QR code of
// the address, so that a phone's camera opens the page and its user types the code once.

#include "remote/remotemodule.h"

#include <QHostAddress>
#include <QImage>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace remote {

// The addresses a phone can open: the bound one, or for every address (0.0.0.0) each of this machine's
// IPv4 addresses that is not a loopback one (127.0.0.1 when there is none).
QStringList pageUrls(const QHostAddress& bound, quint16 port);

// The QR code of `text`: one square of `module` pixels per module, black on white, with the four-module
// quiet zone the standard asks for around it. A null image when the text does not fit a QR code.
QImage qrImage(const QByteArray& text, int module);

class Window : public QWidget {
    Q_OBJECT
  public:
    static inline const QString kTitle = kWindowTitle;

    explicit Window(QWidget* parent = nullptr);
    void show(const QStringList& urls, const QString& code);

    QString urlText() const;
    QString codeText() const;
    const QImage& qr() const { return m_qr; }

  private:
    QLabel* m_urls;
    QLabel* m_code;
    QLabel* m_picture;
    QImage m_qr;
};

} // namespace remote
