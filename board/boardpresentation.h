#pragma once
// The board drawn at a scale: where its children land, its rounded shape, the scale that fits a screen,
// the colour round it, and the name a picture of it is saved under. Plain rules, no widgets.

#include "companion/programsettings.h"

#include <QColor>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

namespace presentation {

// The board window at scale 1, in pixels.
QSize designSize();

// A length or coordinate of the design at `scale`, rounded to a whole pixel.
int scaled(int pixels, qreal scale);
// A rectangle of the design at `scale`: each edge rounded on its own, so rectangles that touch at
// scale 1 still touch, and every child lands on whole pixels at any scale.
QRect scaledRect(const QRect& design, qreal scale);
// The window's size at `scale`.
QSize scaledSize(qreal scale);

// The largest scale at which the whole board fits into `available`, proportions kept.
qreal fitScale(const QSize& available);

// The board's rounded shape for a board of `size` drawn at `scale`: the rectangle less its corners,
// rounded by an ellipse of 2 x 2 pixels of the design (at scale 1 that takes off the single corner
// pixel). Pixels the corner curve touches at all are left out.
QRegion boardRegion(const QSize& size, qreal scale);

// The colour of a capture background; transparent as Qt::transparent.
QColor backgroundColor(ProgramSettings::Background background);

// The default file name of a picture of the board: 運賃表示器, then the route and the stop shown when
// there are any, with characters that file systems refuse replaced.
QString snapshotFileName(const QString& route, const QString& stop);

} // namespace presentation
