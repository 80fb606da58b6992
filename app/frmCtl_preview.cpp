// The ticket preview at the console's right: the toggle that widens the console to show it, the
// preview picture with the company list under it, and the ticket drawn at each stop shown.
#include "app/faretable.h"
#include "app/frmCtl.h"
#include "companion/platform.h"
#include "options/frmOption.h"
#include "preview/SeirikenBridge.h"
#include "preview/SeirikenPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace {

namespace text {
const QString kPreviewCaption = QStringLiteral("整理券プレビュー");
const QString kOpen = QStringLiteral("<<");
const QString kClosed = QStringLiteral(">>");
const QString kOpenTip = QStringLiteral("整理券プレビューを隠します");
const QString kClosedTip = QStringLiteral("整理券プレビューを開きます");
} // namespace text

// Console widths in twips with the preview open and closed.
constexpr int kOpenWidth = 9000;
constexpr int kClosedWidth = 5385;
// The preview area begins right of the console's normal width (pixels).
constexpr int kAreaLeft = 5370 / platform::kTwipsPerPixel;
constexpr int kAreaWidth = kOpenWidth / platform::kTwipsPerPixel - kAreaLeft - 4;
constexpr int kPictureTop = 20;
constexpr int kComboHeight = 22;
// Until a plug-in gives its size, the picture has that of a common ticket slip.
constexpr int kDefaultTicketWidth = 224;
constexpr int kDefaultTicketHeight = 118;

} // namespace

void frmCtl::buildPreviewArea() {
    m_Label4 = new QLabel(text::kPreviewCaption, this);
    m_Label4->setGeometry(kAreaLeft, 3, kAreaWidth, 15);
    m_Label4->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_picSeirikenPrev = new SeirikenPreview(this);
    m_picSeirikenPrev->move(kAreaLeft, kPictureTop);
    m_picSeirikenPrev->setPreviewSize(kDefaultTicketWidth, kDefaultTicketHeight);

    m_Combo1 = new QComboBox(this);
    m_Combo1->setAccessibleName(QStringLiteral("社名"));
    QPalette pal = m_Combo1->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    m_Combo1->setPalette(pal);
    placeCompanyList();
    connect(m_picSeirikenPrev, &SeirikenPreview::previewSizeChanged, this, &frmCtl::placeCompanyList);
    connect(Check4(), &QPushButton::toggled, this, &frmCtl::Check4_Click);
    // Opened by the user, the preview is kept on the screen; a restored position stays as it was saved.
    connect(Check4(), &QPushButton::clicked, this, [this](bool open) {
        if (open) keepWholeOnScreen();
    });
}

void frmCtl::keepWholeOnScreen() {
    const QScreen* s = screen();
    if (!s) return;
    const QRect available = s->availableGeometry();
    const int beyond = frameGeometry().right() - available.right();
    // Only as far as the right edge asks, and never past the left edge.
    if (beyond > 0) moveFrameTo(QPoint(std::max(x() - beyond, available.left()), y()));
}

void frmCtl::placeCompanyList() {
    // Under the ticket, but never below the console's foot, where it could not be reached.
    const int below = m_picSeirikenPrev->geometry().bottom() + 5;
    m_Combo1->setGeometry(kAreaLeft, std::min(below, height() - kComboHeight - 3), kAreaWidth, kComboHeight);
}

void frmCtl::lendPreviewTo(frmOption& options) {
    options.setPreviewTarget(m_picSeirikenPrev, m_Combo1);
}

void frmCtl::Check4_Click() {
    const bool open = Check4()->isChecked();
    setFixedSize(platform::twipsToPixels(open ? kOpenWidth : kClosedWidth), height());
    Check4()->setText(open ? text::kOpen : text::kClosed);
    Check4()->setToolTip(open ? text::kOpenTip : text::kClosedTip);
}

void frmCtl::drawSeiriken(int16_t n) {
    m_picSeirikenPrev->clear();
    if (m_options->ticketPreviewInUse()) {
        const StopRow& row = m_fares->row(n);
        const QString time = m_clock().time().toString(QStringLiteral("HH:mm:ss"));
        KX4_DrawSeiriken(m_options->ticketPlugin(), m_picSeirikenPrev->image(), row.Chimei, m_ticketDate,
                         time, m_routeNo.toInt(), row.SeiriNum, n, int16_t(m_Combo1->currentIndex()));
    }
    m_picSeirikenPrev->update();
}
