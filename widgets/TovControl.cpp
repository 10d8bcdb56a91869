// The control family: invocation through the window, literal labels, and the mouse record
// of composite controls.
#include "widgets/TovControl.h"

#include <QMouseEvent>
#include <QWidget>

#include "gui/TovWindow.h"

// The control must not be null. Its top-level widget is looked up at each call, so a control moved
// to another window reports to the new one.
void invoke(QWidget *control, const char *code)
{
    if (auto *window = dynamic_cast<TovWindow *>(control->window()))
        window->MessageReceived(code, control);
}

QString literalLabel(const QString &label)
{
    QString shown = label;
    // Qt draws "&&" as one ampersand, so "R&D" is stored as "R&&D" and reads as given. Escape a
    // label once: a second pass would show two.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return shown;
}

PartMouse::PartMouse(QWidget *owner, platform::MouseRecord &mouseRecord,
                     std::initializer_list<QWidget *> parts)
    : QObject(owner), control(owner), record(mouseRecord)
{
    for (QWidget *part : parts) {
        // Without tracking, moves would reach the filter only while a mouse button is held.
        part->setMouseTracking(true);
        part->installEventFilter(this);
    }
}

bool PartMouse::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove && type != QEvent::MouseButtonDblClick)
        return false;
    auto *part = static_cast<QWidget *>(watched);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF where = part->mapTo(control, mouse->position());
    const QMouseEvent mapped(type, where, mouse->globalPosition(), mouse->button(),
                             mouse->buttons(), mouse->modifiers());
    if (type == QEvent::MouseMove)
        record.moved(&mapped, control->rect().contains(where.toPoint()));
    else if (type == QEvent::MouseButtonRelease)
        record.released(&mapped);
    else
        record.pressed(&mapped);
    // False passes the event on, so the part still handles it after the record has been fed.
    return false;
}
