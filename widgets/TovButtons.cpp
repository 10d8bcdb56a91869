// The button family over QPushButton, QAbstractButton, QCheckBox and QRadioButton.
#include "widgets/TovButtons.h"

#include <QButtonGroup>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace
{
// The window reads a two-state control's value from this property (its queue text says
// "ON|" only for 1).
constexpr const char *VALUE = "tovValue";
} // namespace

TovButton::TovButton(const QString &label) : Tracked(literalLabel(label))
{
    // Otherwise a push button in a dialog could become the one that Enter presses.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { invoke(this, "TVbu"); });
}

void TovButton::SetLabel(const QString &label)
{
    setText(literalLabel(label));
}

// The value property is set at once, so it can be read before the first click.
TovPictureButton::TovPictureButton(Behaviour behaviour, Pictures shown)
    : kind(behaviour), pictures(std::move(shown))
{
    setFocusPolicy(Qt::StrongFocus);
    setProperty(VALUE, 0);
    connect(this, &QAbstractButton::clicked, this, [this] { clickedByUser(); });
}

// A one-state button only reports the click. A two-state one flips its value first, so the handler
// already finds the new one: 0 becomes 1, and any other number becomes 0.
void TovPictureButton::clickedByUser()
{
    if (kind == Behaviour::oneState) {
        invoke(this, "TVbu");
        return;
    }
    SetValue(value != 0 ? 0 : 1);
    invoke(this, "TVcb");
}

// Sends no message, unlike a click. The number is kept as given, so 2 draws as on and stays 2 in
// the property.
void TovPictureButton::SetValue(int newValue)
{
    value = newValue;
    setProperty(VALUE, value);
    update();
}

void TovPictureButton::SetLabel(const QString &label)
{
    setText(label);
}

QSize TovPictureButton::sizeHint() const
{
    // Only the `on` picture sets the size; without it the hint is a single pixel.
    return pictures.on.isNull() ? QSize(1, 1) : pictures.on.size();
}

void TovPictureButton::paintEvent(QPaintEvent *)
{
    // Two-state buttons show their value, one-state buttons whether they are held down.
    const bool on = kind == Behaviour::twoState ? value != 0 : isDown();
    const QImage &picture = isEnabled() ? (on ? pictures.on : pictures.off)
                                        : (on ? pictures.disabledOn : pictures.disabledOff);
    QPainter painter(this);
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Drawn from the top left at its own size, not stretched to the widget.
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(picture.size())), picture);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

TovCheckBox::TovCheckBox(const QString &label) : Tracked(literalLabel(label))
{
    setProperty(VALUE, 0);
    // Listens to clicked, which setChecked does not emit, so SetValue changes the box without
    // sending a message.
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        value = checked ? 1 : 0;
        setProperty(VALUE, value);
        invoke(this, "TVcb");
    });
}

void TovCheckBox::SetValue(int newValue)
{
    value = newValue;
    setProperty(VALUE, value);
    setChecked(value != 0);
}

void TovCheckBox::SetLabel(const QString &label)
{
    setText(literalLabel(label));
}

TovRadioButton::TovRadioButton(const QString &label) : Tracked(literalLabel(label))
{
    connect(this, &QRadioButton::clicked, this, [this] { invoke(this, "TVrb"); });
}

// Qt's own grouping of radio buttons would take in those of nested views as well.
void TovRadioButton::JoinGroup()
{
    // The button must already have its parent. The first button to join creates the group as a
    // direct child of that parent, and later siblings find it there; the parent deletes it.
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    auto *group = parent->findChild<QButtonGroup *>(QString(), Qt::FindDirectChildrenOnly);
    if (!group)
        group = new QButtonGroup(parent);
    group->addButton(this);
}

void TovRadioButton::SetValue(int value)
{
    if (value != 0) {
        setChecked(true);
        return;
    }
    // An exclusive group would refuse to turn its last button off.
    QButtonGroup *own = group();
    if (own)
        own->setExclusive(false);
    setChecked(false);
    // Exclusive again, so that checking one button keeps turning off the others.
    if (own)
        own->setExclusive(true);
}

void TovRadioButton::SetLabel(const QString &label)
{
    setText(literalLabel(label));
}
