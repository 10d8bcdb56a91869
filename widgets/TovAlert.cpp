// TovAlert: icons by type, buttons in argument order, Escape and the close box answering 0.
#include "widgets/TovAlert.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace
{
// The desktop's four standard icons stand for the four types in their order.
QMessageBox::Icon iconOf(int type)
{
    switch (type) {
    case TovAlert::B_INFO_ALERT:
        return QMessageBox::Information;
    case TovAlert::B_IDEA_ALERT:
        return QMessageBox::Question;
    case TovAlert::B_WARNING_ALERT:
        return QMessageBox::Warning;
    case TovAlert::B_STOP_ALERT:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}
} // namespace

TovAlert::TovAlert(const QString &text, const QStringList &buttons, int type)
{
    setObjectName(QStringLiteral("TovAlert"));
    setWindowTitle(QStringLiteral("Alert!"));
    // The program's text is shown as it is, never read as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setIcon(iconOf(type));
    for (const QString &label : buttons) {
        QString shown = label;
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        // One role for all keeps the buttons in the order given on every desktop.
        buttonsInOrder.append(addButton(shown, QMessageBox::ActionRole));
    }
    if (!buttonsInOrder.isEmpty())
        setDefaultButton(qobject_cast<QPushButton *>(buttonsInOrder.last()));
}

int TovAlert::Go()
{
    exec();
    return static_cast<int>(buttonsInOrder.indexOf(clickedButton())) + 1;
}

void TovAlert::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        reject();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

// The message box would refuse to close without an escape button; the alert closes and
// answers 0.
void TovAlert::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
}
