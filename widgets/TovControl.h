// The control family of the widgets: what every control (button, check box, radio button,
// picture button, text control, slider, colour control) has beyond its Qt widget, namely a
// label that OPTION SET changes and an invocation that queues a text in its window; and
// the feeding of a composite control's mouse record from its parts.
#pragma once

#include "platform/Export.h"

#include <QObject>
#include <QString>
#include <initializer_list>

#include "platform/View.h"

class QWidget;

// A control: the widgets that OPTION SET "label", "enabled" and "visible" act on.
class TOV_EXPORT TovControl
{
  public:
    virtual ~TovControl() = default;
    virtual void SetLabel(const QString &label) = 0;
};

// The control was worked by the user: its window appends the queue text of `code`
// ("TVbu", "TVcb", ...). Nothing happens for a control outside a program's window.
void invoke(QWidget *control, const char *code);

// A label as a push button, check box or radio button shows it: every character as given
// ("&" marks no shortcut key).
QString literalLabel(const QString &label);

// The mouse events of the parts of a composite control (the entry field of a text control,
// the bar of a slider) go to the control's own record, in the control's coordinates.
class PartMouse : public QObject
{
  public:
    PartMouse(QWidget *control, platform::MouseRecord &record,
              std::initializer_list<QWidget *> parts);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    QWidget *control;
    platform::MouseRecord &record;
};
