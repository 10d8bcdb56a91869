// GUI tests: each case runs a BASIC program on the interpreter thread, drives the real Qt
// widgets with simulated input and checks what the program prints, or samples the pixels
// its views render. CTest runs each case in a process of its own.
#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cmath>

#include "gui/TovBitmap.h"
#include "gui/TovGui.h"
#include "gui/TovInterface.h"
#include "gui/TovView.h"
#include "gui/TovWindow.h"
#include "platform/View.h"
#include "tests/gui/harness.h"

namespace
{
constexpr int TIMEOUT_MS = 10000;

// The program's output after `mark`: what it printed since the test looked last.
QString since(qsizetype mark)
{
    return Program::output().mid(mark);
}

bool near(QColor colour, int r, int g, int b, int tolerance = 3)
{
    return std::abs(colour.red() - r) <= tolerance && std::abs(colour.green() - g) <= tolerance &&
           std::abs(colour.blue() - b) <= tolerance;
}

// A list that says which position is selected, as list and tree boxes do.
struct StandInList : QWidget, TovItemList {
    using QWidget::QWidget;
    int selected = 0;
    int SelectedPosition() const override { return selected; }
};

// Starts tov on `text` as a process of its own under the offscreen platform, its standard
// streams on pipes, as a shell pipeline or a test driver sees it.
void startTov(QProcess &process, const QTemporaryDir &directory, const char *text)
{
    QFile file(directory.filePath("program.tov"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(directory.path());
    process.start(TOV_EXECUTABLE, {"program.tov"});
    QVERIFY(process.waitForStarted(TIMEOUT_MS));
}

#define WAIT_FOR(text) QTRY_VERIFY_WITH_TIMEOUT(Program::output().contains(text), TIMEOUT_MS)
#define WAIT_END(program) QTRY_VERIFY_WITH_TIMEOUT((program).finished(), TIMEOUT_MS)

// Prints every non-empty message$ as one "got:" line until the window "W" is closed.
constexpr const char *EVENT_LOOP = R"(
repeat
  m$ = message$
  if (m$ <> "") print "got:", m$
until (instr(m$, "W:_QuitRequested|") > 0)
)";
} // namespace

class GuiTest : public QObject
{
    Q_OBJECT

  private slots:
    // Close boxes and the application's quit request only queue texts, in the order
    // application, then window by window; two clicks give two texts.
    void queueOrder()
    {
        const QString text = QString(R"(
window open 100,100 to 299,199, "A", "Alpha"
window open 300,100 to 499,199, "W", "Beta"
print "ready"
)") + EVENT_LOOP;
        Program program(text.toUtf8().constData());
        WAIT_FOR("ready");
        QWidget *alpha = Program::window("Alpha");
        QWidget *beta = Program::window("Beta");
        QVERIFY(alpha && beta);
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        beta->close();
        alpha->close();
        alpha->close();
        WAIT_END(program);
        const QRegularExpression expected(
            "got:_QuitRequested\\|A:_QuitRequested\\|A:_QuitRequested\\|(Alpha:_\\w+\\|)?"
            "W:_QuitRequested\\|");
        QVERIFY2(expected.match(Program::output()).hasMatch(), qPrintable(Program::output()));
        QVERIFY(!Program::window("Alpha"));
        QCOMPARE(program.exitCode(), 0);
    }

    // Activation texts start with the window's title and come window by window.
    void activation()
    {
        const QString text = QString(R"(
window open 100,100 to 299,199, "A", "Alpha"
window open 300,100 to 499,199, "W", "Beta"
print "ready"
)") + EVENT_LOOP;
        Program program(text.toUtf8().constData());
        WAIT_FOR("ready");
        QWidget *alpha = Program::window("Alpha");
        QWidget *beta = Program::window("Beta");
        alpha->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(alpha->isActiveWindow(), TIMEOUT_MS);
        WAIT_FOR("Alpha:_Activated|");
        const qsizetype mark = Program::output().size();
        beta->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(since(mark).contains("Beta:_Activated|"), TIMEOUT_MS);
        QVERIFY2(since(mark).contains("got:Alpha:_Deactivated|Beta:_Activated|"),
                 qPrintable(since(mark)));
        Program::window("Beta")->close();
        WAIT_END(program);
    }

    // Shapes, fills, patterns and alpha, checked by the pixels the view renders; DRAW FLUSH
    // empties the list but keeps the colours.
    void drawingPixels()
    {
        Program program(R"(
window open 100,100 to 299,299, "W", "Draw"
draw set "bgcolor", 255, 255, 255, "W"
draw set "highcolor", 255, 0, 0, "W"
draw rect 10,10 to 29,29, "W"
draw set 1, "HighSolidFill"
draw rect 40,10 to 59,29, "W"
draw set 0, "HighSolidFill"
draw circle 100, 20, 10, "W"
draw line 10, 80 to 60, 80, "W"
draw dot 70, 80, "W"
draw set "highcolor", 0, 0, 255, "W"
draw set "lowcolor", 255, 255, 0, "W"
draw set 0, "CheckeredFill"
draw rect 10,40 to 29,59, "W"
draw set 0, "255000255000255000255000"
draw rect 130,40 to 137,47, "W"
draw set 0, "HighSolidFill"
draw set "alpha", 128
draw set "highcolor", 0, 0, 0, "W"
draw rect 40,40 to 59,59, "W"
print "drawn"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
draw flush "W"
draw rect 70,70 to 79,79, "W"
print "flushed"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
)");
        WAIT_FOR("drawn");
        QWidget *view = Program::widget("W");
        QVERIFY(view);
        QImage image = view->grab().toImage();
        QVERIFY(near(image.pixelColor(20, 20), 255, 0, 0));        // filled rectangle
        QVERIFY(near(image.pixelColor(29, 29), 255, 0, 0));        // inclusive corner
        QVERIFY(near(image.pixelColor(30, 30), 255, 255, 255));    // just outside it
        QVERIFY(near(image.pixelColor(40, 20), 255, 0, 0));        // outline edge
        QVERIFY(near(image.pixelColor(59, 20), 255, 0, 0));        // inclusive right edge
        QVERIFY(near(image.pixelColor(50, 20), 255, 255, 255));    // inside the outline
        QVERIFY(near(image.pixelColor(100, 20), 255, 0, 0));       // filled circle
        QVERIFY(near(image.pixelColor(100, 5), 255, 255, 255));    // outside its radius
        QVERIFY(near(image.pixelColor(35, 80), 255, 0, 0));        // line
        QVERIFY(near(image.pixelColor(70, 80), 255, 0, 0));        // dot
        QVERIFY(near(image.pixelColor(10, 40), 0, 0, 255));        // checkered: set bit is high
        QVERIFY(near(image.pixelColor(11, 40), 255, 255, 0));      // clear bit is low
        QVERIFY(near(image.pixelColor(10, 41), 255, 255, 0));      // next row shifted
        QVERIFY(near(image.pixelColor(130, 40), 0, 0, 255));       // custom pattern row 0: 255
        QVERIFY(near(image.pixelColor(130, 41), 255, 255, 0));     // row 1: 0
        QVERIFY(near(image.pixelColor(50, 50), 127, 127, 127, 4)); // black at alpha 128
        QVERIFY(near(image.pixelColor(150, 150), 255, 255, 255));  // view colour
        view->window()->close();
        WAIT_FOR("flushed");
        image = view->grab().toImage();
        QVERIFY(near(image.pixelColor(20, 20), 255, 255, 255));    // the list is empty
        QVERIFY(near(image.pixelColor(75, 75), 127, 127, 127, 4)); // the colour was kept
        view->window()->close();
        WAIT_END(program);
    }

    // One-pixel shapes on a window already shown reach the screen by their own repaint,
    // whether drawn one at a time or gathered into one repaint: the window's backing store
    // (not a fresh grab(), which paints everything) must show them.
    void singlePixelRepaint()
    {
        Program program(R"(
window open 100,100 to 299,199, "W", "Pixels"
draw set "bgcolor", 255, 255, 255, "W"
draw set "highcolor", 255, 0, 0, "W"
print "ready"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
draw dot 20,20, "W"
draw rect 40,20 to 40,20, "W"
draw line 60,20 to 60,20, "W"
draw dot 0,0, "W"
print "one at a time"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
for i = 0 to 9
  draw dot 20 + 10 * i, 50, "W"
  draw rect 20 + 10 * i, 60 to 20 + 10 * i, 60, "W"
next i
print "gathered"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
)");
        WAIT_FOR("ready");
        QWidget *window = Program::window("Pixels");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto onScreen = [window](int x, int y) {
            const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
            return shown.pixelColor(x, y);
        };
        QTRY_VERIFY_WITH_TIMEOUT(near(onScreen(20, 20), 255, 255, 255), TIMEOUT_MS);
        window->close();
        WAIT_FOR("one at a time");
        for (const QPoint &p : {QPoint(20, 20), QPoint(40, 20), QPoint(60, 20), QPoint(0, 0)})
            QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(p.x(), p.y()), 255, 0, 0),
                                      qPrintable(QString("%1,%2").arg(p.x()).arg(p.y())),
                                      TIMEOUT_MS);
        window->close();
        WAIT_FOR("gathered");
        for (int i = 0; i < 10; i++)
            for (int y : {50, 60})
                QTRY_VERIFY2_WITH_TIMEOUT(near(onScreen(20 + 10 * i, y), 255, 0, 0),
                                          qPrintable(QString("%1,%2").arg(20 + 10 * i).arg(y)),
                                          TIMEOUT_MS);
        window->close();
        WAIT_END(program);
    }

    // Mouse records: position and buttons (MOUSE MESSAGE$, ISMOUSEIN), then the event
    // kinds that MOUSEMOVE$ reports and resets.
    void mouse()
    {
        Program program(R"(
window open 100,100 to 299,299, "W", "Mouse"
view 10,10 to 109,109, "V", "W"
print "in:", ismousein("V")
print "ready"
last$ = ""
repeat
  p$ = mouse message$("V") + " in " + str$(ismousein("V"))
  if (p$ <> last$) print "pos:", p$
  last$ = p$
  k$ = message$
until (instr(k$, "W:_QuitRequested") > 0)
print "phase 2"
repeat
  m$ = mousemove$
  if (m$ <> "") print "mouse:", m$
  k$ = message$
until (instr(k$, "W:_QuitRequested") > 0)
)");
        WAIT_FOR("ready");
        QVERIFY(Program::output().contains("in:0"));
        QWidget *view = Program::widget("V");
        QVERIFY(view);
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 20));
        WAIT_FOR("pos:10:20:1:0:0 in 0");
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(12, 21));
        WAIT_FOR("pos:12:21:0:0:0 in 0");
        QEnterEvent enter(QPointF(5, 6), QPointF(5, 6), QPointF(5, 6));
        QCoreApplication::sendEvent(view, &enter);
        WAIT_FOR("pos:5:6:0:0:0 in 1");
        Program::window("Mouse")->close();
        WAIT_FOR("phase 2");
        qsizetype mark = Program::output().size();
        auto step = [&mark](const QString &expected) {
            const bool seen =
                QTest::qWaitFor([&] { return since(mark).contains(expected); }, TIMEOUT_MS);
            mark = Program::output().size();
            return seen;
        };
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 20));
        QVERIFY(step("V:_MouseDown|V:_LeftMouseButton|\n"));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(10, 20));
        QVERIFY(step("mouse:V:_MouseUp|\n"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view, &leave);
        QVERIFY(step("mouse:V:_ExitedView|\n"));
        QCoreApplication::sendEvent(view, &enter);
        QVERIFY(step("mouse:V:_EnteredView|\n"));
        QVERIFY(!Program::output().contains("W:_MouseDown")); // the parent saw no click
        // Controls keep mouse records too, reported after their view's; their clicks are
        // not the view's.
        auto *button = new platform::Tracked<QPushButton>("Press", view);
        button->setObjectName("BTN");
        button->setGeometry(20, 20, 40, 20);
        button->show();
        QTest::mousePress(button, Qt::RightButton, {}, QPoint(3, 4));
        QVERIFY(step("BTN:_MouseDown|BTN:_RightMouseButton|\n"));
        QVERIFY(!Program::output().contains("V:_RightMouseButton"));
        Program::window("Mouse")->close();
        WAIT_END(program);
    }

    // The key held down, with modifier prefixes for named keys; only the focused view
    // reports it.
    void keyboard()
    {
        Program program(R"(
window open 100,100 to 299,299, "W", "Keys"
view 10,10 to 109,109, "V", "W"
view 120,10 to 189,109, "U", "W"
print "ready"
last$ = "none"
repeat
  k$ = keyboard message$("V")
  if (k$ <> last$) print "key:[", k$, "] other:[", keyboard message$("U"), "]"
  last$ = k$
  m$ = message$
until (instr(m$, "W:_QuitRequested") > 0)
)");
        WAIT_FOR("ready");
        QWidget *window = Program::window("Keys");
        QWidget *view = Program::widget("V");
        QApplication::setActiveWindow(window);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyPress(view, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
        WAIT_FOR("key:[ctrl-shift-pagedown] other:[]");
        QTest::keyRelease(view, Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
        WAIT_FOR("key:[] other:[]");
        QTest::keyPress(view, 'A', Qt::ShiftModifier);
        WAIT_FOR("key:[A] other:[]");
        QTest::keyRelease(view, 'A', Qt::ShiftModifier);
        QTest::keyPress(view, Qt::Key_Tab);
        WAIT_FOR("key:[tab] other:[]");
        QVERIFY(view->hasFocus()); // Tab does not move the focus away
        window->close();
        WAIT_END(program);
    }

    // A window turns its controls' messages into texts by their codes.
    void controlMessages()
    {
        const QString text = QString(R"(
window open 100,100 to 299,299, "W", "Controls"
print "ready"
)") + EVENT_LOOP;
        Program program(text.toUtf8().constData());
        WAIT_FOR("ready");
        auto *window = dynamic_cast<TovWindow *>(Program::window("Controls"));
        QVERIFY(window);
        QWidget *view = Program::widget("W");
        auto *button = new QPushButton("Press", view);
        button->setObjectName("BTN");
        auto *check = new QCheckBox("Check", view);
        check->setObjectName("CB");
        check->setChecked(true);
        auto *slider = new QSlider(view);
        slider->setObjectName("SL");
        slider->setValue(7);
        auto *edit = new QLineEdit("hi", view);
        edit->setObjectName("TC");
        auto *list = new StandInList(view);
        list->setObjectName("LB");
        window->MessageReceived("TVbu", button);
        window->MessageReceived("TVcb", check);
        window->MessageReceived("TVsl", slider);
        window->MessageReceived("TVtc", edit);
        window->MessageReceived("TVli", list); // nothing selected: no text
        list->selected = 3;
        window->MessageReceived("TVls", list);
        window->MessageReceived("TVsh", nullptr, "ctrl-q");
        window->MessageReceived("TVfi", list);
        window->close();
        WAIT_END(program);
        QVERIFY2(Program::output().contains(
                     "BTN|CB:ON|SL:7|TC:hi|LB:_Select:3|ctrl-q|W:_QuitRequested|"),
                 qPrintable(Program::output()));
    }

    // Files dropped on a drop-zone view: one text per file; a second drop replaces the
    // first one's texts.
    void drops()
    {
        const QString text = QString(R"(
window open 100,100 to 299,299, "W", "Drops"
print "ready"
)") + EVENT_LOOP;
        Program program(text.toUtf8().constData());
        WAIT_FOR("ready");
        auto *view = dynamic_cast<TovView *>(Program::widget("W"));
        QVERIFY(view);
        view->SetDropZone(true);
        QVERIFY(view->acceptDrops());
        view->Dropped({QUrl::fromLocalFile("/tmp/old")});
        view->Dropped({QUrl::fromLocalFile("/tmp/a b"), QUrl::fromLocalFile("/tmp/c")});
        view->window()->close();
        WAIT_END(program);
        QVERIFY2(
            Program::output().contains("W:_QuitRequested|W:_Dropped:/tmp/a b|W:_Dropped:/tmp/c|"),
            qPrintable(Program::output()));
        QVERIFY(!Program::output().contains("/tmp/old"));
    }

    // Children keep their distances to the edges their follow modes name.
    void followModes()
    {
        Program program(R"(
window open 100,100 to 299,199, "W", "Follow"
view 10,10 to 59,39, "STD", "W"
layout "top, left, right", "W"
view 10,50 to 189,69, "WIDE", "W"
layout "h-center, bottom", "W"
view 80,80 to 119,89, "MID", "W"
print "ready"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
print "std ", view get("STD", "position-x"), " ", view get("STD", "position-y")
print "wide ", view get("WIDE", "position-x"), " ", view get("WIDE", "width")
print "mid ", view get("MID", "position-x"), " ", view get("MID", "position-y")
print "main ", view get("W", "width"), " ", view get("W", "height")
)");
        WAIT_FOR("ready");
        QWidget *window = Program::window("Follow");
        window->resize(300, 150); // 100 wider, 50 higher
        QTRY_COMPARE(Program::widget("W")->width(), 300);
        window->close();
        WAIT_END(program);
        const QString out = Program::output();
        QVERIFY2(out.contains("std 110 60"), qPrintable(out)); // follows right and bottom
        QVERIFY2(out.contains("wide 10 279"), qPrintable(out));
        QVERIFY2(out.contains("mid 130 130"), qPrintable(out));
        QVERIFY2(out.contains("main 299 149"), qPrintable(out));
    }

    // A box view and its inner view both take the window's layout: under "all" both grow
    // with the window, and a view inside that follows right and bottom moves.
    void boxViewFollows()
    {
        Program program(R"(
window open 100,100 to 299,199, "W", "Box"
layout "all", "W"
boxview 10,10 to 109,79, "BOX", "Frame", 2, "W"
layout "standard", "W"
view 40,30 to 59,49, "IN", "BOX"
print "box ", view get("BOX", "width"), " ", view get("BOX", "height")
print "ready"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
print "box ", view get("BOX", "width"), " ", view get("BOX", "height")
print "in ", view get("IN", "position-x"), " ", view get("IN", "position-y")
)");
        WAIT_FOR("ready");
        QVERIFY2(Program::output().contains("box 93 54\n"), qPrintable(Program::output()));
        QWidget *window = Program::window("Box");
        QWidget *box = Program::widget("bbox");
        QVERIFY(box);
        const QSize before = box->size();
        window->resize(300, 150); // 100 wider, 50 higher
        QTRY_COMPARE(box->size(), before + QSize(100, 50));
        window->close();
        WAIT_END(program);
        const QString out = Program::output();
        QVERIFY2(out.contains("box 193 104\n"), qPrintable(out));
        QVERIFY2(out.contains("in 140 80\n"), qPrintable(out));
    }

    // A new view shows the panel colour; named colours with tints; components are clamped;
    // the width of a text grows with the font size.
    void drawSettings()
    {
        Program program(R"(
window open 100,100 to 299,199, "W", "Settings"
view 0,0 to 49,49, "FRESH", "W"
view 50,0 to 99,49, "TINT", "W"
draw set "bgcolor", "Panel-Background-Color, Darken-1-Tint", "TINT"
draw set "bgcolor", 255, 255, 255, "W"
draw set "highcolor", 300, -5, 128, "W"
draw rect 100,0 to 109,9, "W"
print "empty ", draw get("text-width", "", "W")
small = draw get("text-width", "Hello", "W")
families$ = draw get$ "fontfamily"
family$ = left$(families$, instr(families$, "|") - 1)
styles$ = draw get$ family$
style$ = left$(styles$, instr(styles$, "|") - 1)
draw set family$ + ", " + style$ + ", 60", "W"
print "wider ", draw get("text-width", "Hello", "W") > 2 * small
print "tall ", draw get("max-text-height", "W") > 40
print "nofamily [", draw get$("no family is called so"), "]"
print "drawn"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
)");
        WAIT_FOR("drawn");
        const QString out = Program::output();
        QVERIFY2(out.contains("empty 0\nwider 1\ntall 1\nnofamily []\n"), qPrintable(out));
        const QColor panel = QApplication::palette().color(QPalette::Window);
        QImage image = Program::widget("FRESH")->grab().toImage();
        QVERIFY(near(image.pixelColor(20, 20), panel.red(), panel.green(), panel.blue()));
        image = Program::widget("TINT")->grab().toImage();
        auto darker = [](int c) { return static_cast<int>(std::lround(c * (2 - 1.147))); };
        QVERIFY(near(image.pixelColor(20, 20), darker(panel.red()), darker(panel.green()),
                     darker(panel.blue())));
        image = Program::widget("W")->grab().toImage();
        QVERIFY(near(image.pixelColor(105, 5), 255, 0, 128));
        Program::window("Settings")->close();
        WAIT_END(program);
    }

    // Drawing on a target that is not a registered view: the bitmap's drawing view paints
    // each record at once; BGColor is not an option for it.
    void offscreenTarget()
    {
        Program program(R"(
bitmap 10, 10, "BMP"
draw set "highcolor", 1, 2, 3, "BMP"
draw rect 0,0 to 5,5, "BMP"
draw set "system-bold", "BMP"
print "painted"
draw set "bgcolor", 0, 0, 0, "BMP"
)");
        WAIT_END(program);
        QVERIFY(Program::output().contains("painted"));
        QCOMPARE(program.exitCode(), -1); // "Unknown option"
        QCOMPARE(program.application()->gui->bitmapList.size(), 1u);
        const TovBitmap *bitmap = program.application()->gui->bitmapList.front().get();
        QCOMPARE(bitmap->pixels.pixel(5, 5), qRgba(1, 2, 3, 255));
        QCOMPARE(bitmap->pixels.pixel(6, 6), qRgba(255, 255, 255, 0));
        QCOMPARE(bitmap->font.bold(), true);
    }

    // A run that ends while a window is open asks for RETURN on standard output and waits
    // for a line: after its last statement, END, or a run-time error (after the error's
    // lines). EXIT ends at once, and so does a run whose windows were all closed.
    void endOfRunPrompt()
    {
        static const struct {
            const char *name, *text;
            bool asks;
            int status;
            const char *out, *err;
        } cases[] = {
            {"off its end", "window open 0,0 to 99,99, \"W\", \"T\"\nprint \"last\"\n", true, 0,
             "last\n", ""},
            {"END",
             "window open 0,0 to 99,99, \"W\", \"T\"\nprint \"last\"\nend\nprint \"never\"\n", true,
             0, "last\n", ""},
            {"error", "window open 0,0 to 99,99, \"W\", \"T\"\nprint \"last\"\nerror \"boom\"\n",
             true, 1, "last\n",
             "---Error in program.tov, line 3: boom\n---Error: Program stopped due to an error\n"},
            {"EXIT", "window open 0,0 to 99,99, \"W\", \"T\"\nprint \"last\"\nexit 3\n", false, 3,
             "last\n", ""},
            {"closed again",
             "window open 0,0 to 99,99, \"W\", \"T\"\nwindow close \"W\"\nprint \"last\"\n", false,
             0, "last\n", ""},
        };
        const QString prompt = "---Program done, press RETURN---\n";
        QTemporaryDir directory;
        for (const auto &c : cases) {
            QProcess process;
            startTov(process, directory, c.text);
            QByteArray out;
            if (c.asks) {
                QTRY_VERIFY2_WITH_TIMEOUT(
                    (out += process.readAllStandardOutput()).endsWith(prompt.toUtf8()), c.name,
                    TIMEOUT_MS);
                QTest::qWait(300);
                QVERIFY2(process.state() == QProcess::Running, c.name); // waits for the line
                process.write("\n");
            }
            QVERIFY2(process.waitForFinished(TIMEOUT_MS), c.name);
            out += process.readAllStandardOutput();
            QCOMPARE(QString(out), QString(c.out) + (c.asks ? prompt : ""));
            QCOMPARE(QString(process.readAllStandardError()), QString(c.err));
            QCOMPARE(process.exitCode(), c.status);
        }
    }

    // What a program prints reaches a pipe while it waits for events, a line or part of
    // one, without waiting for the program to end.
    void outputWhileWaiting()
    {
        static const char *const programs[] = {
            "print \"waiting\"\nwindow open 0,0 to 99,99, \"W\", \"T\"\n"
            "repeat\n  m$ = message$\nuntil (m$ = \"never\")\n",
            "window open 0,0 to 99,99, \"W\", \"T\"\nprint \"wait\";\nprint \"ing\";\n"
            "repeat\n  m$ = mousemove$\nuntil (m$ = \"never\")\n",
        };
        QTemporaryDir directory;
        for (const char *text : programs) {
            QProcess process;
            startTov(process, directory, text);
            QByteArray out;
            QTRY_VERIFY2_WITH_TIMEOUT(
                (out += process.readAllStandardOutput()).startsWith("waiting"), text, TIMEOUT_MS);
            QCOMPARE(process.state(), QProcess::Running);
            process.kill();
            process.waitForFinished(TIMEOUT_MS);
        }
    }

    // A real X window under Xvfb: the drawing reaches the screen.
    void xvfbScreenshot()
    {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs the xcb platform (run under Xvfb)");
        Program program(R"(
window open 50,60 to 249,159, "W", "Smoke"
draw set "highcolor", 255, 0, 0, "W"
draw rect 0,0 to 199,99, "W"
print "drawn"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
)");
        WAIT_FOR("drawn");
        QWidget *window = Program::window("Smoke");
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                  near(shot.pixelColor(window->geometry().center()), 255, 0, 0)),
                                 TIMEOUT_MS);
        window->close();
        WAIT_END(program);
    }

    // Under a window manager every feel leaves exactly its own modality and stacking, as
    // the window's _NET_WM_STATE shows them; clicks into the other window are swallowed
    // only while the feel is modal.
    void xvfbFeels()
    {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs the xcb platform (run under Xvfb with a window manager)");
        Program program(R"(
window open 100,100 to 299,199, "A", "Alpha"
view 0,0 to 199,99, "VA", "A"
window open 400,100 to 599,199, "B", "Beta"
dim feel$(6)
feel$(1) = "Modal-App" : feel$(2) = "Normal" : feel$(3) = "Floating-All"
feel$(4) = "Normal" : feel$(5) = "Modal-All" : feel$(6) = "Floating-App"
n = 0
print "ready"
repeat
  m$ = message$
  if (instr(m$, "B:_QuitRequested|") > 0) then
    n = n + 1
    window set "B", "feel", feel$(n)
    print "feel ", feel$(n)
  endif
  k$ = mousemove$
  if (instr(k$, "VA:_Mouse") > 0) print "click"
until (instr(m$, "A:_QuitRequested|") > 0)
)");
        static const struct {
            const char *feel;
            bool modal, above;
        } steps[] = {{"Modal-App", true, false},    {"Normal", false, false},
                     {"Floating-All", false, true}, {"Normal", false, false},
                     {"Modal-All", true, false},    {"Floating-App", false, true}};
        WAIT_FOR("ready");
        QWidget *alpha = Program::window("Alpha");
        QWidget *beta = Program::window("Beta");
        QVERIFY(alpha && beta);
        QVERIFY(QTest::qWaitForWindowExposed(alpha) && QTest::qWaitForWindowExposed(beta));
        // The X window of a window: a change of flags makes a new one, which only the
        // window's handle knows.
        auto xid = [](QWidget *window) { return QString::number(window->windowHandle()->winId()); };
        // The window's states as the window manager keeps them; empty while it has none.
        auto states = [&xid](QWidget *window) {
            QProcess xprop;
            xprop.start("xprop", {"-id", xid(window), "_NET_WM_STATE"});
            xprop.waitForFinished(TIMEOUT_MS);
            const QString line = QString(xprop.readAllStandardOutput()).trimmed();
            if (!line.startsWith("_NET_WM_STATE(ATOM) ="))
                return QString("not mapped");
            return line.mid(line.indexOf('=') + 1).trimmed();
        };
        auto click = [&xid, alpha] {
            QProcess::execute("xdotool",
                              {"mousemove", "--window", xid(alpha), "50", "50", "click", "1"});
        };
        for (const auto &step : steps) {
            const qsizetype mark = Program::output().size();
            beta->close();
            QTRY_VERIFY_WITH_TIMEOUT(since(mark).contains(QString("feel ") + step.feel),
                                     TIMEOUT_MS);
            QTRY_VERIFY_WITH_TIMEOUT(beta->isVisible() && QTest::qWaitForWindowExposed(beta),
                                     TIMEOUT_MS);
            QTRY_VERIFY2_WITH_TIMEOUT(
                states(beta) != "not mapped" &&
                    states(beta).contains("_NET_WM_STATE_MODAL") == step.modal &&
                    states(beta).contains("_NET_WM_STATE_ABOVE") == step.above,
                qPrintable(QString(step.feel) + ": " + states(beta)), TIMEOUT_MS);
            click();
            if (step.modal) {
                QTest::qWait(500);
                QVERIFY2(!since(mark).contains("click"), step.feel);
            } else {
                QTRY_VERIFY2_WITH_TIMEOUT(since(mark).contains("click"), step.feel, TIMEOUT_MS);
            }
        }
        alpha->close();
        WAIT_END(program);
    }
};

TOV_GUI_TEST_MAIN(GuiTest)

#include "gui_test.moc"
