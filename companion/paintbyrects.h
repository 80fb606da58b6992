#pragma once
// Painting a widget's large areas one rectangle of its paint region at a time.
//
// A widget whose paint region is many rectangles (a shaped window, a frame behind opaque controls) is
// clipped to all of them at once. Under such a clip the raster engine blends a picture or a translucent
// line span by span, and hands the spans of a tall area to worker threads, waiting for them: the first
// paint then pays for starting those threads and for their being scheduled, which on a busy machine is
// many milliseconds. Clipped to a single rectangle it copies and fills directly on this thread. The
// rectangles of a region never overlap, so every pixel is drawn exactly once, as it was before.

#include <QPainter>
#include <QRegion>

template <typename Draw> void paintByRects(QPainter& painter, const QRegion& region, Draw&& draw) {
    painter.save();
    for (const QRect& rect : region) {
        painter.setClipRect(rect);
        draw();
    }
    painter.restore();
}
