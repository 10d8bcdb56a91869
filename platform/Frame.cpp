// Frames and follow modes: the geometry rules shared by windows, views and widgets.
#include "platform/Frame.h"

#include "platform/View.h"

#include <algorithm>
#include <cmath>

namespace platform
{

namespace
{
constexpr double COORDINATE_LIMIT = 1.0e6;
// Names of dynamic Qt properties, so any QWidget can carry these values without a subclass, and
// they go when the widget goes.
constexpr const char *FRAME = "tovFrame", *FOLLOW = "tovFollow", *ORIGIN = "tovOrigin";

// How far an edge moves when the parent grows by `delta`: the rule nibble names the
// parent edge it is bound to (top 1, left 2, bottom 3, right 4, centre 5).
double edgeShift(std::uint32_t rule, double delta)
{
    if (rule == 3 || rule == 4)
        return delta;
    if (rule == 5)
        return delta / 2;
    // Rules 1 and 2 stay put, and so does the 0 of B_FOLLOW_NONE.
    return 0;
}
} // namespace

float coordinate(double value)
{
    // Tested first because every comparison with NaN is false: it would slip past both limits
    // below.
    if (std::isnan(value))
        return 0;
    if (value > COORDINATE_LIMIT)
        value = COORDINATE_LIMIT;
    if (value < -COORDINATE_LIMIT)
        value = -COORDINATE_LIMIT;
    return static_cast<float>(value);
}

QRect pixels(const QRectF &frame)
{
    // Floor, not a plain cast, which would round -0.5 up to 0 instead of down to -1.
    const int left = static_cast<int>(std::floor(frame.left()));
    const int top = static_cast<int>(std::floor(frame.top()));
    // Taken from the unrounded edges, so the size does not change with a fractional position: 0.5
    // to 99.5 gives 99 + 1 = 100.
    const int width = static_cast<int>(std::floor(frame.right() - frame.left())) + 1;
    const int height = static_cast<int>(std::floor(frame.bottom() - frame.top())) + 1;
    constexpr int MAX_SIZE = 16000;
    return QRect(left, top, std::clamp(width, 0, MAX_SIZE), std::clamp(height, 0, MAX_SIZE));
}

void setFrame(QWidget *widget, const QRectF &rect)
{
    widget->setProperty(FRAME, rect);
}

QRectF frame(const QWidget *widget)
{
    const QVariant stored = widget->property(FRAME);
    if (stored.isValid())
        return stored.toRectF();
    const QRect g = widget->geometry();
    // Less 1 makes the edges inclusive, so pixels() gives the same geometry back.
    return QRectF(g.left(), g.top(), g.width() - 1, g.height() - 1);
}

void setFollowMode(QWidget *widget, std::uint32_t mode)
{
    widget->setProperty(FOLLOW, mode);
}

std::uint32_t followMode(const QWidget *widget)
{
    const QVariant stored = widget->property(FOLLOW);
    return stored.isValid() ? stored.toUInt() : B_FOLLOW_LEFT | B_FOLLOW_TOP;
}

QPoint scrollOrigin(const QWidget *view)
{
    // The view may be null: placement() passes the parent of whatever widget it is given.
    const QVariant stored = view ? view->property(ORIGIN) : QVariant();
    return stored.isValid() ? stored.toPoint() : QPoint();
}

void setScrollOrigin(QWidget *view, QPoint origin)
{
    if (origin == scrollOrigin(view))
        return;
    view->setProperty(ORIGIN, origin);
    // MouseRecord::take adds this copy of the origin to each position, so it must change along
    // with the property.
    if (auto *tracked = dynamic_cast<MouseTracked *>(view))
        tracked->mouse.origin = origin;
    // Stored frames stay untouched and each place is worked out afresh from them, so repeated
    // scrolling adds up no error.
    for (QObject *object : view->children())
        if (auto *child = qobject_cast<QWidget *>(object); child && !child->isWindow())
            child->setGeometry(placement(child));
    view->update();
}

QRect placement(const QWidget *child)
{
    return pixels(frame(child)).translated(-scrollOrigin(child->parentWidget()));
}

void followResize(QWidget *parent, QSize before, QSize after)
{
    // Qt's first resize event carries an invalid old size; the initial sizing is no change to
    // follow.
    if (!before.isValid() || before == after)
        return;
    const double dx = after.width() - before.width(), dy = after.height() - before.height();
    for (QObject *object : parent->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow())
            continue;
        const std::uint32_t mode = followMode(child);
        QRectF f = frame(child);
        // With B_FOLLOW_ALL (0x1234) and a parent 50 wider, left has rule 2 and stays, right has
        // rule 4 and moves by 50: 10 to 89 becomes 10 to 139.
        const double left = f.left() + edgeShift((mode >> 8) & 0xF, dx);
        const double right = f.right() + edgeShift(mode & 0xF, dx);
        const double top = f.top() + edgeShift((mode >> 12) & 0xF, dy);
        const double bottom = f.bottom() + edgeShift((mode >> 4) & 0xF, dy);
        f = QRectF(QPointF(left, top), QPointF(right, bottom));
        // Stored unrounded, so two growths of 1 move a centred edge by 0.5 each and by 1 in all.
        setFrame(child, f);
        child->setGeometry(placement(child));
    }
}

} // namespace platform
