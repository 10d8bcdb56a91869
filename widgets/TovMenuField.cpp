// TovMenuField: the drop box's label, its field and the marked item.
#include "widgets/TovMenuField.h"

#include <QComboBox>
#include <QLabel>
#include <QResizeEvent>
#include <algorithm>

#include "gui/TovWindow.h"

namespace
{
constexpr const char *SEPARATOR = "--";
// The gap between the label's text and the field.
constexpr int DIVIDER_GAP = 5;
} // namespace

TovMenuField::TovMenuField(const QString &text)
    : label(new QLabel(text, this)), menu(new QComboBox(this)),
      divider(label->fontMetrics().horizontalAdvance(text) + DIVIDER_GAP)
{
    label->setTextFormat(Qt::PlainText);
    setFocusProxy(menu);
    menu->setMaxVisibleItems(20);
    // The user's choice, by mouse, wheel or keys; the program's marking sends nothing.
    connect(menu, &QComboBox::activated, this, [this](int index) {
        if (auto *owner = dynamic_cast<TovWindow *>(window()))
            owner->MessageReceived("TVdb", this, QString::fromStdString(Label(index)));
    });
}

int TovMenuField::Count() const
{
    return menu->count();
}

int TovMenuField::Marked() const
{
    return menu->currentIndex();
}

void TovMenuField::Mark(int index)
{
    menu->setCurrentIndex(index);
}

// The label's bytes ride along with the shown text, so that GET$ and the queue give back
// exactly what ADD was given.
std::string TovMenuField::Label(int index) const
{
    return menu->itemData(index).toByteArray().toStdString();
}

void TovMenuField::Add(const std::string &text)
{
    const int marked = Marked();
    if (text == SEPARATOR)
        menu->insertSeparator(menu->count());
    else
        menu->addItem(QString::fromStdString(text), QByteArray::fromStdString(text));
    // The combo box marks the first item of an empty list, a separator too; only a text
    // item that is the only one becomes the value.
    const bool onlyText = menu->count() == 1 && text != SEPARATOR;
    Mark(onlyText ? 0 : marked);
}

void TovMenuField::RemoveAt(int index)
{
    menu->removeItem(index);
}

void TovMenuField::Clear()
{
    menu->clear();
    Mark(-1);
}

int TovMenuField::FieldHeight() const
{
    return menu->sizeHint().height();
}

void TovMenuField::resizeEvent(QResizeEvent *event)
{
    Tracked<QWidget>::resizeEvent(event);
    const int height = event->size().height();
    label->setGeometry(0, 0, std::min(divider, event->size().width()), height);
    menu->setGeometry(divider, 0, std::max(event->size().width() - divider, 0), height);
}
