// Frames and resizing modes of the desktop layer: rectangles with inclusive right and
// bottom edges (0,0 to 99,49 is 100 x 50 pixels) and the follow modes with their values.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QWidget>
#include <cstdint>

#include "platform/Constants.h"

namespace platform
{

// A coordinate as the toolkit gets it: single precision, NaN as 0, and kept within a range
// that every painter and window system handles.
float coordinate(double value);

// The pixels of an inclusive frame: left, top, then right - left + 1 by bottom - top + 1
// (at least 0 by 0).
QRect pixels(const QRectF &frame);

// Each child widget carries its frame in its parent's coordinates and its follow mode.
void setFrame(QWidget *widget, const QRectF &frame);
QRectF frame(const QWidget *widget);
void setFollowMode(QWidget *widget, std::uint32_t mode);
std::uint32_t followMode(const QWidget *widget);

// The scroll position of a view's contents (0,0 until a scroll bar moves it). A child's
// frame stays in the view's coordinates; it shows at its frame less the origin.
QPoint scrollOrigin(const QWidget *view);
// Scrolls the contents of `view` to `origin`: the children move, and the view repaints.
void setScrollOrigin(QWidget *view, QPoint origin);
// Where a child shows in its parent: the pixels of its frame less the parent's origin.
QRect placement(const QWidget *child);

// Moves and resizes the children of `parent` after it changed from `before` to `after`:
// each edge keeps its distance to the parent edge its mode names (a centred edge moves by
// half the change).
void followResize(QWidget *parent, QSize before, QSize after);

} // namespace platform
