// TovAlert: the alert box of ALERT, over the desktop's standard message box: the title
// "Alert!", an icon by type, one to three buttons in the order given, run modally.
// Depends on Qt Widgets.
#pragma once

#include <QMessageBox>
#include <QStringList>

class TovAlert : public QMessageBox
{
  public:
    // The types, with the values of the platform the programs were written for.
    enum Type {
        B_EMPTY_ALERT = 0,
        B_INFO_ALERT = 1,
        B_IDEA_ALERT = 2,
        B_WARNING_ALERT = 3,
        B_STOP_ALERT = 4
    };

    // `buttons` are the labels, left to right; the last one is the default (Enter).
    TovAlert(const QString &text, const QStringList &buttons, int type);

    // Shows the alert and waits; the number of the pressed button (1 for the first), or 0
    // when the alert was closed without one (Escape or the close box). Other windows keep
    // handling their events meanwhile.
    int Go();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    QList<QAbstractButton *> buttonsInOrder;
};
