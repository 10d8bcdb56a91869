// TovScrollView: the scrolling frame ("scroll_list") around a list box or tree box: a
// sunken border with scroll bars of their own beside the list, which mirror the list's
// scrolling, so that the list's frame is the list alone.
#pragma once

#include <QFrame>

class QAbstractScrollArea;
class QScrollBar;

class TovScrollView : public QFrame
{
  public:
    // Wraps `target` (made a child of the scroll view) with the bars asked for.
    TovScrollView(QAbstractScrollArea *target, bool horizontal, bool vertical);

    // The width of the border on each side and the thickness of a bar.
    static constexpr int BORDER = 2;
    static constexpr int BAR = 14;

    // Copies the target's scroll ranges, steps and positions into the bars; the target
    // calls it whenever it has laid itself out.
    void Sync();

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void Mirror(QScrollBar *own, QScrollBar *targets);

    QAbstractScrollArea *target;
    QScrollBar *horizontalBar = nullptr;
    QScrollBar *verticalBar = nullptr;
};
