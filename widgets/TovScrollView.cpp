// TovScrollView: the border and mirrored scroll bars around a list or tree box.
#include "widgets/TovScrollView.h"

#include <QAbstractScrollArea>
#include <algorithm>
#include <QResizeEvent>
#include <QScrollBar>

TovScrollView::TovScrollView(QAbstractScrollArea *scrolled, bool horizontal, bool vertical)
    : target(scrolled)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setLineWidth(BORDER);
    target->setParent(this);
    target->setFrameShape(QFrame::NoFrame);
    // The list's own bars keep the scrolling state (wheel and keys move them) but stay
    // hidden; the scroll view's bars show it.
    target->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    target->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (horizontal) {
        horizontalBar = new QScrollBar(Qt::Horizontal, this);
        Mirror(horizontalBar, target->horizontalScrollBar());
    }
    if (vertical) {
        verticalBar = new QScrollBar(Qt::Vertical, this);
        Mirror(verticalBar, target->verticalScrollBar());
    }
}

void TovScrollView::Mirror(QScrollBar *own, QScrollBar *targets)
{
    own->setFocusPolicy(Qt::NoFocus);
    connect(targets, &QScrollBar::rangeChanged, this, [this] { Sync(); });
    connect(targets, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    connect(own, &QScrollBar::valueChanged, targets, &QScrollBar::setValue);
}

void TovScrollView::Sync()
{
    auto copy = [](QScrollBar *own, const QScrollBar *from) {
        if (!own)
            return;
        own->setRange(from->minimum(), from->maximum());
        own->setPageStep(from->pageStep());
        own->setSingleStep(from->singleStep());
        own->setValue(from->value());
    };
    copy(horizontalBar, target->horizontalScrollBar());
    copy(verticalBar, target->verticalScrollBar());
}

// The list fills the inside of the border but for the bars along its right and bottom.
void TovScrollView::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int width = event->size().width() - 2 * BORDER - (verticalBar ? BAR : 0);
    const int height = event->size().height() - 2 * BORDER - (horizontalBar ? BAR : 0);
    target->setGeometry(BORDER, BORDER, std::max(width, 0), std::max(height, 0));
    if (verticalBar)
        verticalBar->setGeometry(BORDER + std::max(width, 0), BORDER, BAR, std::max(height, 0));
    if (horizontalBar)
        horizontalBar->setGeometry(BORDER, BORDER + std::max(height, 0), std::max(width, 0), BAR);
}
