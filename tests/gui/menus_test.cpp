// GUI tests of menus, shortcuts, pop-up menus and alerts: each case runs a BASIC program
// and drives the real menu bar, menus, pop-up menu and message box with the mouse and the
// keyboard, checking the texts the program receives. Modal menus and alerts are answered
// from timers, which run inside their modal loops.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/gui/harness.h"

namespace
{
constexpr int TIMEOUT_MS = 10000;

#define WAIT_FOR(text)                                                                             \
    QTRY_VERIFY2_WITH_TIMEOUT(Program::output().contains(text), qPrintable(Program::output()),     \
                              TIMEOUT_MS)
#define WAIT_END(program) QTRY_VERIFY_WITH_TIMEOUT((program).finished(), TIMEOUT_MS)

// Prints every non-empty message$ as one "got:" line until the window "Main" is closed.
constexpr const char *EVENT_LOOP = R"(
print "ready"
repeat
  m$ = message$
  if (m$ <> "") print "got:", m$
until (instr(m$, "Main:_QuitRequested|") > 0)
)";

QString withLoop(const char *program)
{
    return QString(program) + EVENT_LOOP;
}

// Calls `step` every 20 ms from the event loop (so also inside a modal loop) until it
// returns true.
void repeatUntil(const std::function<bool()> &step)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (step()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

QMenuBar *menuBarOf(const QString &view)
{
    QWidget *widget = Program::widget(view);
    return widget ? widget->findChild<QMenuBar *>("menubar") : nullptr;
}

// The menu of the bar whose title is `title`.
QMenu *menuTitled(QMenuBar *bar, const QString &title)
{
    for (QAction *action : bar->actions())
        if (action->menu() && action->menu()->title() == title)
            return action->menu();
    return nullptr;
}

QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Opens the menu `title` of the bar with a click on its title.
QMenu *openByMouse(QMenuBar *bar, const QString &title)
{
    QMenu *menu = menuTitled(bar, title);
    if (!menu)
        return nullptr;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    return menu;
}

void clickEntry(QMenu *menu, QAction *action)
{
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

void activate(QWidget *window)
{
    QApplication::setActiveWindow(window);
    window->activateWindow();
}

// The texts of a menu's entries, separators as "--".
QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}
} // namespace

class MenusTest : public QObject
{
    Q_OBJECT

  private slots:
    // The offscreen platform's notes on what it can not do (raise, grab the keyboard)
    // would land among the program's output.
    void initTestCase()
    {
        static QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                if (!text.startsWith("This plugin does not support"))
                    previous(type, context, text);
            });
    }

    // Menus found by title gather their items in order, with separators; items are chosen
    // with the mouse and the keyboard, separators give nothing; a submenu item names its
    // submenu. The shortcut text Q shows as Ctrl+Q.
    void chooseByMouseAndKeyboard()
    {
        Program program(withLoop(R"(
window open 100,100 to 399,299, "Main", "Menus"
menu "File", "Open", "O", "Main"
menu "Edit", "Copy", "", "Main"
menu "File", "--", "", "Main"
menu "File", "Quit", "Q", "Main"
submenu "Edit", "More", "Alpha", "", "Main"
submenu "Edit", "More", "Beta", "", "Main"
submenu "Edit", "--", "Never", "", "Main"
submenu "Edit", "--", "Never", "", "No such view"
)")
                            .toUtf8()
                            .constData());
        WAIT_FOR("ready");
        QMenuBar *bar = menuBarOf("Main");
        QVERIFY(bar);
        QCOMPARE(bar->actions().size(), 2);
        QCOMPARE(bar->actions().at(0)->text(), QString("File"));
        QCOMPARE(bar->actions().at(1)->text(), QString("Edit"));
        QMenu *file = menuTitled(bar, "File");
        QCOMPARE(entryTexts(file), QStringList({"Open", "--", "Quit"}));
        QCOMPARE(entryTexts(menuTitled(bar, "Edit")), QStringList({"Copy", "More"}));
        QCOMPARE(entry(file, "Quit")->shortcut().toString(QKeySequence::NativeText),
                 QString("Ctrl+Q"));
        QVERIFY(entry(menuTitled(bar, "Edit"), "Copy")->shortcut().isEmpty());

        openByMouse(bar, "File");
        QTRY_VERIFY(file->isVisible());
        clickEntry(file, file->actions().at(1)); // the separator
        clickEntry(file, entry(file, "Open"));
        WAIT_FOR("got:Main:File:Open|");

        QMenu *edit = openByMouse(bar, "Edit");
        QTRY_VERIFY(edit->isVisible());
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Right);
        QMenu *more = entry(edit, "More")->menu();
        QTRY_VERIFY(more->isVisible());
        QTest::keyClick(more, Qt::Key_Down);
        QTest::keyClick(more, Qt::Key_Return);
        WAIT_FOR("got:Main:Edit:More:Beta|");
        QVERIFY(!Program::output().contains("Never"));
        Program::window("Menus")->close();
        WAIT_END(program);
        QCOMPARE(program.exitCode(), 0);
    }

    // Shortcut texts: the last character is the key, s, c and o before it add shift,
    // control (Alt) and option (Meta); Ctrl, the command key, is always part of it.
    void shortcutKeys()
    {
        Program program(withLoop(R"(
window open 100,100 to 399,299, "Main", "Keys"
menu "K", "q", "Q", "Main"
menu "K", "sq", "SQ", "Main"
menu "K", "csq", "CSQ", "Main"
menu "K", "oq", "OQ", "Main"
menu "K", "s", "S", "Main"
menu "K", "cs", "CS", "Main"
menu "K", "none", "", "Main"
menu "K", "umlaut", "ö", "Main"
menu "K", "long", "xyzso1", "Main"
)")
                            .toUtf8()
                            .constData());
        WAIT_FOR("ready");
        QMenu *keys = menuTitled(menuBarOf("Main"), "K");
        const struct {
            const char *item;
            QKeySequence expected;
        } cases[] = {
            {"q", QKeySequence(Qt::CTRL | Qt::Key_Q)},
            {"sq", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q)},
            {"csq", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_Q)},
            {"oq", QKeySequence(Qt::CTRL | Qt::META | Qt::Key_Q)},
            {"s", QKeySequence(Qt::CTRL | Qt::Key_S)},
            {"cs", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
            {"none", QKeySequence()},
            {"umlaut",
             QKeySequence(QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(0xD6)))},
            {"long", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::META | Qt::Key_1)},
        };
        for (const auto &c : cases)
            QVERIFY2(entry(keys, c.item)->shortcut() == c.expected, c.item);
        Program::window("Keys")->close();
        WAIT_END(program);
    }

    // Pressing a menu shortcut or a window shortcut queues its text wherever the focus is
    // in the window; a later SHORTCUT of the same keys takes them over. A focused text
    // field keeps Ctrl+C (and the other editing keys) for itself.
    void pressShortcuts()
    {
        Program program(withLoop(R"(
window open 100,100 to 399,299, "Main", "Press"
view 10,40 to 109,139, "Inner", "Main"
menu "File", "Quit", "Q", "Main"
menu "Edit", "Copy", "C", "Main"
shortcut "Main", "OX", "old x"
shortcut "Inner", "OX", "Shortcut X"
shortcut "Main", "SF", ""
)")
                            .toUtf8()
                            .constData());
        WAIT_FOR("ready");
        QWidget *window = Program::window("Press");
        QWidget *inner = Program::widget("Inner");
        activate(window);
        QTRY_VERIFY(window->isActiveWindow());
        inner->setFocus();
        QTest::keyClick(inner, Qt::Key_Q, Qt::ControlModifier);
        WAIT_FOR("got:Main:File:Quit|");
        QTest::keyClick(inner, Qt::Key_X, Qt::ControlModifier | Qt::MetaModifier);
        WAIT_FOR("got:Shortcut X|");
        QTest::keyClick(inner, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        WAIT_FOR("got:|");
        QVERIFY(!Program::output().contains("old x"));

        auto *field = new QLineEdit("copy me", Program::widget("Main"));
        field->setGeometry(120, 40, 100, 24);
        field->show();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::clipboard()->text(), QString("copy me"));
        inner->setFocus();
        QTest::keyClick(inner, Qt::Key_C, Qt::ControlModifier);
        WAIT_FOR("got:Main:Edit:Copy|");
        QCOMPARE(Program::output().count("Main:Edit:Copy|"), 1);
        window->close();
        WAIT_END(program);
    }

    // MENU SET and SUBMENU SET: marks, plain, disable and enable (the last word of the
    // table wins); a marked item stays marked when chosen; in radio mode choosing or
    // marking an item unmarks the others. Missing menus and items are passed over.
    void itemStates()
    {
        Program program(withLoop(R"(
window open 100,100 to 399,299, "Main", "States"
menu "View", "Grid", "", "Main"
menu "View", "Ruler", "", "Main"
menu "Size", "Small", "", "Main"
menu "Size", "Large", "", "Main"
submenu "View", "Zoom", "50%", "", "Main"
submenu "View", "Zoom", "100%", "", "Main"
menu set "View", "Grid", "mark", "Main"
menu "View", "Guides", "", "Main"
menu set "View", "Ruler", "disable", "Main"
menu set "View", "Guides", "disable", "Main"
menu set "View", "Guides", "Disable, then enable", "Main"
menu set "View", "Guides", "plain or mark", "Main"
menu set "View", "Guides", "MARK, then PLAIN", "Main"
menu set "View", "Missing", "mark", "Main"
menu set "Missing", "Grid", "disable", "Main"
menu set "Size", 1, "Main"
menu set "Size", "Small", "mark", "Main"
submenu set "View", "Zoom", 1, "Main"
submenu set "View", "Zoom", "100%", "mark", "Main"
submenu set "View", "Zoom", "50%", "mark", "Main"
print "set"
)")
                            .toUtf8()
                            .constData());
        WAIT_FOR("ready");
        QMenuBar *bar = menuBarOf("Main");
        QMenu *view = menuTitled(bar, "View"), *size = menuTitled(bar, "Size");
        QVERIFY(entry(view, "Grid")->isChecked());
        QVERIFY(!entry(view, "Ruler")->isChecked());
        QVERIFY(!entry(view, "Ruler")->isCheckable()); // no empty box on plain items
        QVERIFY(!entry(view, "Ruler")->isEnabled());
        QVERIFY(entry(view, "Guides")->isEnabled());  // "enable" comes after "disable"
        QVERIFY(!entry(view, "Guides")->isChecked()); // "plain" comes after "mark"
        QMenu *zoom = entry(view, "Zoom")->menu();
        QVERIFY(entry(zoom, "50%")->isChecked());
        QVERIFY(!entry(zoom, "100%")->isChecked());

        openByMouse(bar, "View");
        QTRY_VERIFY(view->isVisible());
        clickEntry(view, entry(view, "Grid"));
        WAIT_FOR("got:Main:View:Grid|");
        QVERIFY(entry(view, "Grid")->isChecked());

        openByMouse(bar, "Size");
        QTRY_VERIFY(size->isVisible());
        clickEntry(size, entry(size, "Large"));
        WAIT_FOR("got:Main:Size:Large|");
        QVERIFY(entry(size, "Large")->isChecked());
        QVERIFY(!entry(size, "Small")->isChecked());
        Program::window("States")->close();
        WAIT_END(program);
    }

    // SUBMENU whose title is the label of a plain item turns it into the submenu in its
    // place; a later SUBMENU adds to that submenu.
    void submenuReplacesItem()
    {
        Program program(withLoop(R"(
window open 100,100 to 399,299, "Main", "Replace"
menu "File", "New", "", "Main"
menu "File", "Recent", "", "Main"
menu "File", "Quit", "", "Main"
submenu "File", "Recent", "a.txt", "", "Main"
submenu "File", "Recent", "b.txt", "", "Main"
)")
                            .toUtf8()
                            .constData());
        WAIT_FOR("ready");
        QMenu *file = menuTitled(menuBarOf("Main"), "File");
        QCOMPARE(entryTexts(file), QStringList({"New", "Recent", "Quit"}));
        QMenu *recent = entry(file, "Recent")->menu();
        QVERIFY(recent);
        QCOMPARE(entryTexts(recent), QStringList({"a.txt", "b.txt"}));
        Program::window("Replace")->close();
        WAIT_END(program);
    }

    // With a catalog, titles and labels are shown and queued translated.
    void localisedMenus()
    {
        const QString text =
            QString("localize \"%1/tests/programs/gui/locale/de.mo\"\n").arg(TOV_SOURCE_DIR) +
            withLoop(R"(
window open 100,100 to 399,299, "Main", "Main"
menu "Hello", "World", "", "Main"
print "popup:", popupmenu(10, 30, "World|Hello", "Main")
)");
        repeatUntil([] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!popup || popup->objectName() != "TovPopup")
                return false;
            clickEntry(popup, entry(popup, "Welt"));
            return true;
        });
        Program program(text.toUtf8().constData());
        WAIT_FOR("popup:Welt");
        QMenuBar *bar = menuBarOf("Main");
        QMenu *hello = menuTitled(bar, "Hallo");
        QVERIFY(hello);
        openByMouse(bar, "Hallo");
        QTRY_VERIFY(hello->isVisible());
        clickEntry(hello, entry(hello, "Welt"));
        WAIT_FOR("got:Main:Hallo:Welt|");
        Program::window("Main")->close();
        WAIT_END(program);
    }

    // POPUPMENU at a point of the view: entries and separators from the pieces of the
    // text; the chosen label, or "" when dismissed.
    void popupMenu()
    {
        Program program(R"(
window open 100,100 to 399,299, "Main", "Popup"
print "first:[", popupmenu(20, 30, "Open|--|Quit", "Main"), "]"
print "second:[", popupmenu(20, 30, "Open|--|Quit", "Main"), "]"
print "third:[", popupmenu(5, 5, "A||--", "Main"), "]"
)");
        QStringList problems;
        int round = 0;
        repeatUntil([&] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!popup || popup->objectName() != "TovPopup" || !popup->isVisible())
                return false;
            round++;
            const QPoint expected =
                Program::widget("Main")->mapToGlobal(round == 3 ? QPoint(5, 5) : QPoint(20, 30));
            if (popup->pos() != expected)
                problems << QString("round %1 at %2,%3").arg(round).arg(popup->x()).arg(popup->y());
            if (round == 1) {
                if (entryTexts(popup) != QStringList({"Open", "--", "Quit"}))
                    problems << entryTexts(popup).join(",");
                clickEntry(popup, entry(popup, "Quit"));
            } else if (round == 2) {
                QTest::keyClick(popup, Qt::Key_Escape);
            } else {
                if (entryTexts(popup) != QStringList({"A", "", "--"}))
                    problems << entryTexts(popup).join(",");
                clickEntry(popup, entry(popup, "A"));
            }
            return round == 3;
        });
        WAIT_END(program);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
        const QString out = Program::output();
        QVERIFY2(out.contains("first:[Quit]\nsecond:[]\nthird:[A]\n"), qPrintable(out));
    }

    // A pop-up menu of 10,000 entries opens (scrolling) and answers like a small one; an
    // alert with a text of 100,000 characters opens and closes.
    void bigPopupAndAlert()
    {
        Program program(R"(
window open 100,100 to 399,299, "Main", "Big"
items$ = "0"
for i = 1 to 9999
  items$ = items$ + "|" + str$(i)
next i
text$ = "x"
while (len(text$) < 100000)
  text$ = text$ + text$
wend
print "chosen:[", popupmenu(10, 10, items$, "Main"), "]"
print "alert:", alert(left$(text$, 100000), "OK", "", "", "info")
)");
        qsizetype entries = 0;
        repeatUntil([&] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!popup || popup->objectName() != "TovPopup" || !popup->isVisible())
                return false;
            entries = popup->actions().size();
            QTest::keyClick(popup, Qt::Key_Escape);
            return true;
        });
        repeatUntil([&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->objectName() != "TovAlert" || !box->isVisible())
                return false;
            box->findChild<QPushButton *>()->click();
            return true;
        });
        WAIT_END(program);
        QCOMPARE(entries, qsizetype(10000));
        QVERIFY2(Program::output().contains("chosen:[]\nalert:1\n"), qPrintable(Program::output()));
    }

    // ALERT: the title "Alert!", the text, the icon of the first type word, the buttons
    // in argument order, the last one the default; the function returns the button's
    // number, 0 for Escape. Meanwhile another window's texts are still collected.
    void alerts()
    {
        Program program(R"(
window open 100,100 to 299,199, "Main", "Main"
window open 400,100 to 599,199, "W2", "Second"
m$ = message$
for i = 1 to 4
  r = alert("Choose one", "One", "Two", "Three", "Stop or Warning")
  print "answer:", r, " queued:", message$
next i
print "single:", alert("Only", "OK", "", "", "nothing"), " queued:", message$
alert "Done", "", "INFO"
print "statement done"
)");
        QStringList problems;
        int round = 0;
        repeatUntil([&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->objectName() != "TovAlert" || !box->isVisible())
                return false;
            round++;
            QList<QPushButton *> buttons = box->findChildren<QPushButton *>();
            std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            QStringList labels;
            for (QPushButton *button : buttons)
                labels << button->text();
            if (box->windowTitle() != "Alert!")
                problems << "title " + box->windowTitle();
            if (round <= 4) {
                if (box->text() != "Choose one" || box->icon() != QMessageBox::Warning ||
                    labels != QStringList({"One", "Two", "Three"}) ||
                    box->defaultButton() != buttons.last())
                    problems << QString("round %1: %2").arg(round).arg(labels.join(","));
                Program::window("Second")->close(); // queued while the alert is up
                if (round == 4)
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    buttons.at(round - 1)->click();
            } else if (round == 5) {
                if (labels != QStringList({"OK"}) || box->icon() != QMessageBox::NoIcon)
                    problems << "single: " + labels.join(",");
                buttons.first()->click();
            } else {
                if (labels != QStringList({""}) || box->icon() != QMessageBox::Information ||
                    box->text() != "Done")
                    problems << "statement: " + labels.join(",");
                buttons.first()->click();
            }
            return round == 6;
        });
        WAIT_FOR("statement done");
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
        const QString out = Program::output();
        for (const char *answer :
             {"answer:1 queued:", "answer:2 queued:", "answer:3 queued:", "answer:0 queued:"}) {
            const qsizetype at = out.indexOf(answer);
            QVERIFY2(at >= 0, answer);
            QVERIFY2(out.mid(at, out.indexOf('\n', at) - at).contains("W2:_QuitRequested|"),
                     qPrintable(out));
        }
        QVERIFY(out.contains("single:1 queued:"));
        WAIT_END(program);
    }

    // The menu bar lies along the top of the view and follows its width; the view's
    // drawing keeps its coordinates (a rectangle below the bar is where it was drawn).
    void menuBarLayout()
    {
        Program program(withLoop(R"(
window open 100,100 to 399,299, "Main", "Layout"
draw set "bgcolor", 255, 255, 255, "Main"
draw set "highcolor", 255, 0, 0, "Main"
draw rect 40,40 to 59,59, "Main"
menu "File", "Open", "", "Main"
print "height:", peek("menuheight")
)")
                            .toUtf8()
                            .constData());
        WAIT_FOR("ready");
        QWidget *view = Program::widget("Main");
        QMenuBar *bar = menuBarOf("Main");
        QCOMPARE(bar->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(bar->width(), view->width());
        WAIT_FOR(QString("height:%1\n").arg(bar->height() - 1));
        QTRY_VERIFY_WITH_TIMEOUT(view->grab().toImage().pixelColor(50, 50) == QColor(255, 0, 0),
                                 TIMEOUT_MS);
        const QImage image = view->grab().toImage();
        QCOMPARE(image.pixelColor(40, 40), QColor(255, 0, 0));
        QCOMPARE(image.pixelColor(39, 39), QColor(255, 255, 255));
        QCOMPARE(image.pixelColor(60, 60), QColor(255, 255, 255));
        Program::window("Layout")->resize(400, 250);
        QTRY_COMPARE(bar->width(), view->width());
        QCOMPARE(bar->y(), 0);
        Program::window("Layout")->close();
        WAIT_END(program);
    }
};

TOV_GUI_TEST_MAIN(MenusTest)

#include "menus_test.moc"
