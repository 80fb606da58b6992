#pragma once
// The board's built-in panel picture, drawn from the geometry tables that place the cells and labels: a
// light grey frame round a black panel with rounded corners; at the left the caption 整理券 with 運賃
// written vertically below it; to the right one window per fare cell, a black strip for the ticket
// number above a grey digit window that shows faint eights.
//
// The picture is drawn at the size it is shown at, never scaled from a smaller raster, so its edges
// stay sharp at any board scale and device pixel ratio.

#include <QImage>

namespace panel {

// The picture at `scale` (1 = panel::kPictureSize) for a screen of `devicePixelRatio`: an image of
// kPictureSize * scale * devicePixelRatio device pixels (rounded up) with that device pixel ratio set,
// so it paints at kPictureSize * scale logical pixels.
QImage drawBuiltInPanel(qreal scale = 1.0, qreal devicePixelRatio = 1.0);

} // namespace panel
