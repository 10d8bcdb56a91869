// The button family's statements: BUTTON, BUTTON IMAGE, CHECKBOX, CHECKBOX IMAGE, their
// SET statements and RADIOBUTTON; the options every widget takes (OPTION SET, OPTION COLOR)
// and TOOLTIP. Runs on the GUI thread; a new widget goes into a registered view (kind
// "VIEW", else "Unable to lock window") and takes the window's layout, or follows the right
// and bottom edges of its parent under the standard layout.
#include <QTextDocument>

#include "gui/TovGui.h"
#include "gui/TovInterface.h"
#include "gui/TovView.h"
#include "gui/messages.h"
#include "gui/statements.h"
#include "platform/Frame.h"
#include "platform/Images.h"
#include "widgets/TovButtons.h"
#include "widgets/TovMenuField.h"

namespace
{
constexpr int CONTROL_STANDARD =
    static_cast<int>(platform::B_FOLLOW_RIGHT | platform::B_FOLLOW_BOTTOM);

// The frame of a widget of its preferred size whose left-top corner is (x, y).
QRectF preferredFrame(const QWidget *widget, double x, double y)
{
    const QSize hint = widget->sizeHint().expandedTo(QSize(0, 0));
    return QRectF(QPointF(platform::coordinate(x), platform::coordinate(y)),
                  QSizeF(hint.width() - 1, hint.height() - 1));
}

// The frame of a picture button: from (x, y), exactly as large as its first picture, or the
// single point (x, y) when that picture did not load.
QRectF pictureFrame(const QImage &first, double x, double y)
{
    const QPointF corner(platform::coordinate(x), platform::coordinate(y));
    if (first.isNull())
        return QRectF(corner, QSizeF(0, 0));
    return QRectF(corner, QSizeF(first.width() - 1, first.height() - 1));
}

// A picture file by the rules of the image loader; one that does not load is no picture.
QImage picture(TovGui &gui, const char *name)
{
    return platform::loadImage(name ? name : "", gui.app->applicationDirectory);
}

QColor opaque(int r, int g, int b)
{
    return QColor(r & 0xff, g & 0xff, b & 0xff);
}

// Any view or widget named `id`.
QWidget *findAny(TovGui &gui, const char *id)
{
    return gui.FindWidget(id, [](QWidget *) { return true; });
}

bool isControl(const QWidget *widget)
{
    return dynamic_cast<const TovControl *>(widget) != nullptr;
}

bool isDropBox(const QWidget *widget)
{
    return dynamic_cast<const TovMenuField *>(widget) != nullptr;
}

// A tooltip shows its text as given, markup included.
QString plainToolTip(const QString &text)
{
    if (text.isEmpty() || !Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}
} // namespace

// BUTTON: a push button with the localised label; queues "id|" when clicked.
void tov_gui::CreateButton(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                           const char *label, const char *viewId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(viewId, &window);
    gui.Place(new TovButton(gui.L(label)), id, frameOf(x1, y1, x2, y2), parent, window,
              CONTROL_STANDARD);
}

// BUTTON IMAGE: a one-state picture button as large as its pressed picture; pictures that do
// not load stay empty, with no error.
void tov_gui::ButtonImage(TovGui &gui, double x, double y, const char *id, const char *pressed,
                          const char *normal, const char *disabled, const char *viewId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(viewId, &window);
    TovPictureButton::Pictures pictures;
    pictures.on = picture(gui, pressed);
    pictures.off = picture(gui, normal);
    pictures.disabledOff = picture(gui, disabled);
    const QRectF frame = pictureFrame(pictures.on, x, y);
    auto *button = new TovPictureButton(TovPictureButton::Behaviour::oneState, std::move(pictures));
    gui.Place(button, id, frame, parent, window, CONTROL_STANDARD);
}

// CHECKBOX: a check box of its preferred size at (x, y), checked when `selected` is above 0.
void tov_gui::CreateCheckBox(TovGui &gui, double x, double y, const char *id, const char *label,
                             int selected, const char *viewId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(viewId, &window);
    auto *box = new TovCheckBox(gui.L(label));
    if (selected > 0)
        box->SetValue(1);
    gui.Place(box, id, preferredFrame(box, x, y), parent, window, CONTROL_STANDARD);
}

// CHECKBOX IMAGE: a two-state picture button as large as its selected picture, with the
// value as given (2 stays 2: the window queues "ON|" only for 1).
void tov_gui::CheckboxImage(TovGui &gui, double x, double y, const char *id,
                            const char *selectedImage, const char *normal,
                            const char *disabledSelected, const char *disabled, int selected,
                            const char *viewId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(viewId, &window);
    TovPictureButton::Pictures pictures;
    pictures.on = picture(gui, selectedImage);
    pictures.off = picture(gui, normal);
    pictures.disabledOn = picture(gui, disabledSelected);
    pictures.disabledOff = picture(gui, disabled);
    const QRectF frame = pictureFrame(pictures.on, x, y);
    auto *button = new TovPictureButton(TovPictureButton::Behaviour::twoState, std::move(pictures));
    button->SetValue(selected);
    gui.Place(button, id, frame, parent, window, CONTROL_STANDARD);
}

// CHECKBOX SET: a check box or a two-state picture button (kind "CHECKBOX"); queues nothing.
void tov_gui::CheckboxSet(TovGui &gui, const char *id, int value)
{
    QWidget *found = gui.FindWidget(id, [](QWidget *w) {
        auto *pictures = dynamic_cast<TovPictureButton *>(w);
        return dynamic_cast<TovCheckBox *>(w) ||
               (pictures && pictures->behaviour() == TovPictureButton::Behaviour::twoState);
    });
    if (!found)
        gui.Error(id, gui_text::KIND_CHECKBOX);
    if (auto *box = dynamic_cast<TovCheckBox *>(found))
        box->SetValue(value);
    else
        dynamic_cast<TovPictureButton *>(found)->SetValue(value);
}

// RADIOBUTTON: a radio button of its preferred size at (x, y), on when `selected` is above
// 0; the radio buttons of one view form one group.
void tov_gui::CreateRadioButton(TovGui &gui, double x, double y, const char *id, const char *label,
                                int selected, const char *viewId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(viewId, &window);
    auto *radio = new TovRadioButton(gui.L(label));
    const QRectF frame = preferredFrame(radio, x, y);
    gui.Place(radio, id, frame, parent, window, CONTROL_STANDARD);
    radio->JoinGroup();
    if (selected > 0)
        radio->SetValue(1);
}

// RADIOBUTTON SET: kind "RADIOBUTTON"; queues nothing.
void tov_gui::RadioSet(TovGui &gui, const char *id, int value)
{
    gui.FindWidgetOf<TovRadioButton>(id, gui_text::KIND_RADIOBUTTON)->SetValue(value);
}

// OPTION SET id$, "label", text$: the label of a control (kind "CONTROL"), not localised.
// An unknown option ends the program before the search.
void tov_gui::SetOptionText(TovGui &gui, const char *id, const char *option, const char *text)
{
    if (first_match(option, options::option_set_text) < 0)
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    QWidget *found = gui.FindWidget(id, isControl);
    if (!found)
        gui.Error(id, gui_text::KIND_CONTROL);
    dynamic_cast<TovControl *>(found)->SetLabel(QString::fromUtf8(text ? text : ""));
}

// OPTION COLOR: the background colour of any view or widget (kind "VIEW"); the option word
// is not looked at.
void tov_gui::SetOptionColour(TovGui &gui, const char *id, const char *, int r, int g, int b)
{
    QWidget *found = findAny(gui, id);
    if (!found)
        gui.Error(id, gui_text::KIND_VIEW);
    const QColor colour = opaque(r, g, b);
    if (auto *view = dynamic_cast<platform::View *>(found)) {
        view->setViewColor(colour);
        return;
    }
    QPalette palette = found->palette();
    palette.setColor(QPalette::Window, colour);
    found->setPalette(palette);
    found->setAutoFillBackground(true);
}

// OPTION SET id$, "ResizeTo" / "ResizeBy" / "MoveTo" / "MoveBy", x, y on any view or widget
// (kind "VIEW"); an unknown option is reported once the view is found.
void tov_gui::SetOptionPoint(TovGui &gui, const char *id, const char *option, double x, double y)
{
    QWidget *found = findAny(gui, id);
    if (!found)
        gui.Error(id, gui_text::KIND_VIEW);
    const float fx = platform::coordinate(x), fy = platform::coordinate(y);
    QRectF frame = platform::frame(found);
    switch (first_match(option, options::option_set_point)) {
    case options::opRESIZE_TO:
        frame.setSize(QSizeF(fx, fy));
        break;
    case options::opRESIZE_BY:
        frame.setSize(QSizeF(frame.width() + fx, frame.height() + fy));
        break;
    case options::opMOVE_TO:
        frame.moveTopLeft(QPointF(fx, fy));
        break;
    case options::opMOVE_BY:
        frame.translate(fx, fy);
        break;
    default:
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    }
    platform::setFrame(found, frame);
    found->setGeometry(platform::placement(found));
    found->update();
}

// OPTION SET id$, "auto-resize": any view or widget takes its preferred size (one without
// a preferred size keeps its own); none found: "View not found".
void tov_gui::SetOptionAction(TovGui &gui, const char *id, const char *option)
{
    if (first_match(option, options::option_set_action) < 0)
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    QWidget *found = findAny(gui, id);
    if (!found)
        gui.ErrorGen(gui_text::VIEW_NOT_FOUND);
    const QSize hint = found->sizeHint();
    if (!hint.isValid())
        return;
    QRectF frame = platform::frame(found);
    frame.setSize(QSizeF(hint.width() - 1, hint.height() - 1));
    platform::setFrame(found, frame);
    found->setGeometry(platform::placement(found));
}

// OPTION SET id$, option$, value: "enabled" (controls and drop boxes, else kind "CONTROL or
// DROPBOX"), "focus" (any view) and "visible" (controls only), each word found applied in
// this order. None of the words: "Unknown option" before the search; none found: "View not
// found".
void tov_gui::SetOptionValue(TovGui &gui, const char *id, const char *option, int value)
{
    const unsigned words = all_matches(option, options::option_set_value);
    if (!words)
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    QWidget *found = findAny(gui, id);
    if (!found)
        gui.ErrorGen(gui_text::VIEW_NOT_FOUND);
    if (words & options::osENABLED) {
        if (!isControl(found) && !isDropBox(found))
            gui.Error(id, gui_text::KIND_CONTROL_OR_DROPBOX);
        found->setEnabled(value != 0);
    }
    if (words & options::osFOCUS) {
        if (value != 0)
            found->setFocus(Qt::OtherFocusReason);
        else
            found->clearFocus();
    }
    if ((words & options::osVISIBLE) && isControl(found))
        found->setVisible(value != 0);
}

// TOOLTIP: the localised tooltip of the first view or widget named `id` in the windows of
// the registry, in its order (kind "VIEW"); an empty text removes it.
void tov_gui::ToolTip(TovGui &gui, const char *id, const char *text)
{
    const QString name = QString::fromUtf8(id ? id : "");
    for (int i = 0; i < gui.viewList.CountItems(); i++) {
        auto *view = dynamic_cast<TovView *>(gui.viewList.ItemAt(i));
        TovWindow *window = view ? view->Window() : nullptr;
        if (!window)
            continue;
        if (auto *found = window->findChild<QWidget *>(name)) {
            found->setToolTip(plainToolTip(gui.L(text)));
            return;
        }
    }
    gui.Error(id, gui_text::KIND_VIEW);
}
