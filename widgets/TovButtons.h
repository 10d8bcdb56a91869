// The button family: push buttons, picture buttons (one state for BUTTON IMAGE, two for
// CHECKBOX IMAGE), check boxes and radio buttons, each a thin class over its Qt button that
// keeps the mouse record and queues its text in the window when the user works it.
#pragma once

#include "platform/Export.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>

#include "platform/View.h"
#include "widgets/TovControl.h"

// BUTTON: queues "id|" when clicked.
class TOV_EXPORT TovButton : public platform::Tracked<QPushButton>, public TovControl
{
  public:
    explicit TovButton(const QString &label);
    void SetLabel(const QString &label) override;
};

// BUTTON IMAGE and CHECKBOX IMAGE: a button drawn with pictures only. A one-state button
// shows its "on" picture while it is held down and queues "id|"; a two-state button keeps
// an integer value like a check box (any value but 0 shows "on"; a click sets 0 or 1) and
// queues "id:ON|" or "id:OFF|". The pictures are scaled smoothly to the button's size.
class TOV_EXPORT TovPictureButton : public platform::Tracked<QAbstractButton>, public TovControl
{
  public:
    enum class Behaviour { oneState, twoState };
    struct Pictures {
        QImage on, off, disabledOn, disabledOff;
    };
    TovPictureButton(Behaviour behaviour, Pictures pictures);

    Behaviour behaviour() const { return kind; }
    int Value() const { return value; }
    void SetValue(int value);
    // A picture button has no visible label; the text is kept.
    void SetLabel(const QString &label) override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    const Behaviour kind;
    const Pictures pictures;
    int value = 0;
    void clickedByUser();
};

// CHECKBOX: an integer value as the platform's check boxes keep it (CHECKBOX SET may give
// 2): any value but 0 shows the mark, a click sets 0 or 1, and the queue text says "ON|"
// only for 1.
class TOV_EXPORT TovCheckBox : public platform::Tracked<QCheckBox>, public TovControl
{
  public:
    explicit TovCheckBox(const QString &label);
    int Value() const { return value; }
    void SetValue(int value);
    void SetLabel(const QString &label) override;

  private:
    int value = 0;
};

// RADIOBUTTON: the radio buttons of one parent view are one group, of which at most one is
// on (radio buttons of views inside it are groups of their own); queues "id|" when clicked
// or chosen with the arrow keys.
class TOV_EXPORT TovRadioButton : public platform::Tracked<QRadioButton>, public TovControl
{
  public:
    explicit TovRadioButton(const QString &label);
    // Joins the group of the radio buttons of its parent view (made with the first of them).
    void JoinGroup();
    // Any value but 0 turns the button on (and the others of its group off); 0 turns it
    // off, which leaves the group with none on.
    void SetValue(int value);
    void SetLabel(const QString &label) override;
};
