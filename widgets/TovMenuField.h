// TovMenuField: the drop box, a label beside a pop-up choice (QComboBox). The marked item
// is the box's value and what the field shows; "--" items are separators, which count as
// items but are never chosen by the user. Choosing an item with the mouse or the keys
// queues "TVdb" with its label.
#pragma once

#include <QWidget>
#include <string>

#include "platform/View.h"

class QComboBox;
class QLabel;

class TOV_EXPORT TovMenuField : public platform::Tracked<QWidget>
{
  public:
    explicit TovMenuField(const QString &label);

    int Count() const;
    // The 0-based index of the marked item, -1 if none.
    int Marked() const;
    // Marks an item (0 ... Count() - 1) without sending its message; -1 blanks the field.
    void Mark(int index);
    // The label of an item as the program gave it; "" for a separator.
    std::string Label(int index) const;
    // Appends a text item, or a separator for "--"; the first item is marked when it is a
    // text item.
    void Add(const std::string &text);
    void RemoveAt(int index);
    void Clear();
    // The height the field takes whatever frame it is given.
    int FieldHeight() const;
    QComboBox *Menu() const { return menu; }

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    QLabel *label;
    QComboBox *menu;
    int divider;
};
