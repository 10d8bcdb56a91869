// Controls under real Qt widgets: each case runs a BASIC program that builds buttons, check
// boxes, radio buttons, text controls, sliders, colour controls, status bars and scroll
// bars, works them with simulated clicks, keys and drags, and checks the queue texts the
// program receives, the values its GET functions return and the pixels the widgets paint.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <cmath>

#include "gui/TovInterface.h"
#include "gui/TovView.h"
#include "tests/gui/harness.h"
#include "widgets/TovButtons.h"
#include "widgets/TovFields.h"

namespace
{
constexpr int TIMEOUT_MS = 10000;

bool near(QColor colour, int r, int g, int b, int tolerance = 3)
{
    return std::abs(colour.red() - r) <= tolerance && std::abs(colour.green() - g) <= tolerance &&
           std::abs(colour.blue() - b) <= tolerance;
}

#define WAIT_FOR(text)                                                                             \
    QTRY_VERIFY2_WITH_TIMEOUT(Program::output().contains(text), qPrintable(Program::output()),     \
                              TIMEOUT_MS)
// Waits until the queue texts the program received contain `text`.
#define WAIT_QUEUE(text)                                                                           \
    QTRY_VERIFY2_WITH_TIMEOUT(queueTexts().contains(text), qPrintable(Program::output()),          \
                              TIMEOUT_MS)
#define WAIT_END(program) QTRY_VERIFY_WITH_TIMEOUT((program).finished(), TIMEOUT_MS)

// Prints every non-empty message$ as one "got:" line until the window "W" is closed.
constexpr const char *EVENT_LOOP = R"(
repeat
  m$ = message$
  if (m$ <> "") print "got:", m$
until (instr(m$, "W:_QuitRequested|") > 0)
)";

QString program(const char *statements)
{
    return QString(statements) + EVENT_LOOP;
}

template <typename Widget> Widget *find(const char *id)
{
    return dynamic_cast<Widget *>(Program::widget(QString::fromLatin1(id)));
}

// Every queue text the program printed, without the "got:" prefixes and line ends, and
// without the windows' activation texts (which come when the platform decides).
QString queueTexts()
{
    QString all;
    for (const QString &line : Program::output().split('\n'))
        if (line.startsWith("got:"))
            all += line.mid(4);
    static const QRegularExpression activation("[^|]*:_(De)?[Aa]ctivated\\|");
    return all.remove(activation);
}

// Pictures are written to a directory of their own and named by their full path, so that
// none is taken for another of the same name beside the executable.
QTemporaryDir &pictureDirectory()
{
    static QTemporaryDir directory;
    return directory;
}

QString writePicture(const QString &name, QColor colour, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = name.startsWith('/') ? name : pictureDirectory().filePath(name);
    image.save(path);
    return path;
}

// The centre of a slider's thumb and the point of a value on its groove, in the bar's
// coordinates.
QPoint thumbCentre(QSlider *bar)
{
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.upsideDown = bar->orientation() == Qt::Vertical;
    option.tickPosition = bar->tickPosition();
    return bar->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar)
        .center();
}

void closeWindow(const char *title)
{
    if (QWidget *window = Program::window(title))
        window->close();
}
} // namespace

class ControlsTest : public QObject
{
    Q_OBJECT

  private slots:
    // Clicks queue "id|" for buttons and radio buttons and "id:ON|" / "id:OFF|" for check
    // boxes; the SET statements queue nothing. A selected argument of 0.9 leaves a check
    // box off, 2 turns it on; the radio buttons of one view form one group.
    void clicksAndValues()
    {
        Program run(program(R"(
window open 100,100 to 399,299, "W", "Buttons"
button 10,10 to 99,39, "BTN_about_", "About & more", "W"
checkbox 10,50, "cb", "Check", 0, "W"
checkbox 10,80, "c09", "Point nine", 0.9, "W"
checkbox 10,110, "c2", "Two", 2, "W"
radiobutton 150,10, "R1", "One", 1, "W"
radiobutton 150,40, "R2", "Two", 0, "W"
view 150,80 to 299,180, "G", "W"
radiobutton 10,10, "R3", "Other group", 1, "G"
checkbox set "cb", 1
checkbox set "cb", 0
radiobutton set "R2", 1
radiobutton set "R2", 0
print "ready"
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        auto *button = find<TovButton>("BTN_about_");
        auto *cb = find<TovCheckBox>("cb");
        QVERIFY(button && cb);
        QCOMPARE(button->text(), QString("About && more")); // shown as given, no shortcut
        QVERIFY(!find<TovCheckBox>("c09")->isChecked());
        QVERIFY(find<TovCheckBox>("c2")->isChecked());
        QVERIFY(!find<TovRadioButton>("R1")->isChecked()); // R2 on, then off: none on
        QVERIFY(!find<TovRadioButton>("R2")->isChecked());
        QVERIFY(find<TovRadioButton>("R3")->isChecked());
        QTest::mouseClick(button, Qt::LeftButton);
        WAIT_QUEUE("BTN_about_|");
        QTest::mouseClick(cb, Qt::LeftButton);
        WAIT_QUEUE("cb:ON|");
        QTest::mouseClick(cb, Qt::LeftButton);
        WAIT_QUEUE("cb:OFF|");
        QTest::mouseClick(find<TovCheckBox>("c2"), Qt::LeftButton); // 2 becomes 0
        WAIT_QUEUE("c2:OFF|");
        QTest::mouseClick(find<TovRadioButton>("R2"), Qt::LeftButton);
        WAIT_QUEUE("R2|");
        QTest::mouseClick(find<TovRadioButton>("R1"), Qt::LeftButton);
        WAIT_QUEUE("R1|");
        QVERIFY(!find<TovRadioButton>("R2")->isChecked());
        QVERIFY(find<TovRadioButton>("R3")->isChecked()); // another view, another group
        closeWindow("Buttons");
        WAIT_END(run);
        QCOMPARE(queueTexts(), QString("BTN_about_|cb:ON|cb:OFF|c2:OFF|R2|R1|W:_QuitRequested|"));
    }

    // Picture buttons: as large as their first picture, each state with its picture; a
    // two-state button starting at 2 shows "on" and says "OFF|" when clicked (2 becomes 0).
    void pictureButtons()
    {
        const QString red = writePicture("red.png", Qt::red, QSize(40, 24));
        const QString blue = writePicture("blue.png", Qt::blue, QSize(40, 24));
        const QString gray = writePicture("gray.png", QColor(128, 128, 128), QSize(40, 24));
        const QString green = writePicture("green.png", Qt::green, QSize(30, 30));
        const QString yellow = writePicture("yellow.png", Qt::yellow, QSize(30, 30));
        const QString magenta = writePicture("magenta.png", Qt::magenta, QSize(30, 30));
        const QString text = QString(R"(
window open 100,100 to 399,299, "W", "Pictures"
button image 10,10, "BI", "%1", "%2", "%3", "W"
button image 10,50, "NONE", "/no/such/picture.png", "%2", "%3", "W"
checkbox image 100,10, "CI", "%4", "%5", "%6", "%3", 2, "W"
print "sizes ", view get("BI", "width"), " ", view get("BI", "height"), " ", view get("NONE", "width")
print "ready"
)")
                                 .arg(red, blue, gray, green, yellow, magenta) +
                             EVENT_LOOP;
        Program run(text.toUtf8().constData());
        WAIT_FOR("ready");
        QVERIFY(Program::output().contains("sizes 39 23 0"));
        auto *bi = find<TovPictureButton>("BI");
        auto *ci = find<TovPictureButton>("CI");
        QVERIFY(bi && ci);
        QCOMPARE(bi->size(), QSize(40, 24));
        auto centre = [](QWidget *w) {
            return w->grab().toImage().pixelColor(w->width() / 2, w->height() / 2);
        };
        QVERIFY(near(centre(bi), 0, 0, 255)); // normal
        QTest::mousePress(bi, Qt::LeftButton);
        QVERIFY(near(centre(bi), 255, 0, 0)); // held down: the pressed picture
        QTest::mouseRelease(bi, Qt::LeftButton);
        WAIT_QUEUE("BI|");
        bi->setEnabled(false);
        QVERIFY(near(centre(bi), 128, 128, 128, 8));
        QCOMPARE(ci->Value(), 2);
        QVERIFY(near(centre(ci), 0, 255, 0)); // 2 shows "on"
        QTest::mouseClick(ci, Qt::LeftButton);
        WAIT_QUEUE("CI:OFF|");
        QVERIFY(near(centre(ci), 255, 255, 0));
        QTest::mouseClick(ci, Qt::LeftButton);
        WAIT_QUEUE("CI:ON|");
        ci->setEnabled(false);
        QVERIFY(near(centre(ci), 255, 0, 255)); // disabled and on
        ci->SetValue(0);
        QVERIFY(near(centre(ci), 128, 128, 128, 8)); // disabled and off
        closeWindow("Pictures");
        WAIT_END(run);
    }

    // A relative picture name is looked for beside the executable first, then in the
    // current directory.
    void picturesFromTheApplicationDirectory()
    {
        const QString name =
            QString("tov-controls-test-%1.png").arg(QCoreApplication::applicationPid());
        const QString besideExecutable = QCoreApplication::applicationDirPath() + "/" + name;
        writePicture(besideExecutable, Qt::red, QSize(20, 10));
        const QString elsewhere = writePicture(name, Qt::blue, QSize(30, 30));
        const QString text = QString(R"(
window open 100,100 to 399,299, "W", "Lookup"
button image 10,10, "APP", "%1", "%1", "%1", "W"
button image 10,50, "CWD", "%2", "%2", "%2", "W"
print "ready"
)")
                                 .arg(name, elsewhere) +
                             EVENT_LOOP;
        Program run(text.toUtf8().constData());
        WAIT_FOR("ready");
        QFile::remove(besideExecutable);
        QCOMPARE(find<TovPictureButton>("APP")->size(), QSize(20, 10));
        QCOMPARE(find<TovPictureButton>("CWD")->size(), QSize(30, 30)); // absolute: unchanged
        closeWindow("Lookup");
        WAIT_END(run);
    }

    // A picture of 20,000 x 20,000 pixels would take 1.6 GB: it is refused like a file that
    // is no picture, and the button is the single point (x, y).
    void hugePictureIsRefused()
    {
        QImage huge(20000, 20000, QImage::Format_Mono);
        huge.fill(0);
        const QString path = pictureDirectory().filePath("huge.png");
        QVERIFY(huge.save(path));
        huge = QImage();
        const QString text = QString(R"(
window open 100,100 to 399,299, "W", "Huge"
button image 10,10, "BIG", "%1", "%1", "%1", "W"
print "size ", view get("BIG", "width"), " ", view get("BIG", "height")
)")
                                 .arg(path) +
                             EVENT_LOOP;
        Program run(text.toUtf8().constData());
        WAIT_FOR("size 0 0");
        closeWindow("Huge");
        WAIT_END(run);
        QCOMPARE(run.exitCode(), 0);
    }

    // Enter sends the text; losing the focus sends it only after the user changed it; SET
    // and CLEAR send nothing. A hidden field shows dots, and GET$ returns what was typed.
    void textControls()
    {
        Program run(R"(
window open 100,100 to 399,299, "W", "Text"
textcontrol 10,10 to 290,35, "TC", "Name:", "start", "W"
textcontrol 10,50 to 290,75, "PW", "Password:", "", "W"
textcontrol set "PW", 1
print "ready"
repeat
  m$ = message$
  if (m$ <> "") print "got:", m$
  if (instr(m$, "PW:") > 0) then
    print "typed:", textcontrol get$("PW")
    textcontrol set "PW", 0
    textcontrol set "TC", "changed"
    print "set:", textcontrol get$("TC")
    textcontrol clear "TC"
    print "cleared:[", textcontrol get$("TC"), "]"
  endif
until (instr(m$, "W:_QuitRequested|") > 0)
)");
        WAIT_FOR("ready");
        auto *tc = find<TovTextControl>("TC");
        auto *pw = find<TovTextControl>("PW");
        QVERIFY(tc && pw);
        const int nameWidth = static_cast<int>(
            std::ceil(QFontMetricsF(QApplication::font()).horizontalAdvance("Name:")));
        QCOMPARE(tc->Field()->x(), nameWidth + 5); // the divider
        QCOMPARE(tc->Field()->text(), QString("start"));
        QApplication::setActiveWindow(tc->window());
        tc->setFocus();
        QTRY_VERIFY(tc->Field()->hasFocus());
        tc->Field()->selectAll();
        QTest::keyClicks(tc->Field(), "hello");
        QTest::keyClick(tc->Field(), Qt::Key_Return);
        WAIT_QUEUE("TC:hello|");
        QTest::keyClicks(tc->Field(), " world");
        pw->setFocus(Qt::TabFocusReason); // leaves TC after a change
        WAIT_QUEUE("TC:hello world|");
        tc->setFocus(Qt::TabFocusReason);
        pw->setFocus(Qt::TabFocusReason); // no change this time
        QTest::keyClicks(pw->Field(), "secret");
        QCOMPARE(pw->Field()->echoMode(), QLineEdit::Password);
        QVERIFY(pw->Field()->displayText() != "secret");
        QTest::keyClick(pw->Field(), Qt::Key_Enter);
        WAIT_FOR("cleared:[]");
        QVERIFY(Program::output().contains("PW:secret|\ntyped:secret\nset:changed\n"));
        QCOMPARE(pw->Field()->echoMode(), QLineEdit::Normal);
        closeWindow("Text");
        WAIT_END(run);
        QCOMPARE(queueTexts(), QString("TC:hello|TC:hello world|PW:secret|W:_QuitRequested|"));
    }

    // A drag of the thumb queues the value when it is let go; a click on the groove moves
    // the thumb there; keys queue each move. SET clamps to the range and queues nothing.
    void sliders()
    {
        Program run(program(R"(
window open 100,100 to 499,299, "W", "Sliders"
slider 10,10 to 210,70, "SL", "Volume", 0, 100, "W"
slider set "SL", 500
print "clamped ", slider get("SL")
slider set "SL", 30
slider 230,10 to 280,190, "SV", "V", 0, 10, "vertical, TRIANGLE", "W"
slider label "SL", "quiet", "loud"
slider set "SL", "left and bottom", 5
slider set "SV", "", 3
slider color "SL", "fillcolor", 255, 0, 0
slider color "SV", "fillcolour", 0, 255, 0
print "value ", slider get("SL")
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("value 30");
        QVERIFY(Program::output().contains("clamped 100"));
        auto *sl = find<TovSlider>("SL");
        auto *sv = find<TovSlider>("SV");
        QVERIFY(sl && sv);
        TovSliderBar *bar = sl->Bar();
        QCOMPARE(bar->orientation(), Qt::Horizontal);
        QCOMPARE(bar->hashMarks, TovSliderBar::HashMarks::rightBottom); // "bottom" came last
        QCOMPARE(bar->hashMarkCount, 5);
        QCOMPARE(bar->barColour, std::optional<QColor>(QColor(255, 0, 0)));
        QVERIFY(!bar->fillColour);
        QCOMPARE(sv->Bar()->orientation(), Qt::Vertical);
        QCOMPARE(sv->Bar()->barThickness, 10);
        QVERIFY(sv->Bar()->triangleThumb);
        QCOMPARE(sv->Bar()->hashMarks, TovSliderBar::HashMarks::both);
        QCOMPARE(sv->Bar()->fillColour, std::optional<QColor>(QColor(0, 255, 0)));
        QVERIFY(!queueTexts().contains("SL:")); // SET queued nothing

        const QPoint start = thumbCentre(bar);
        QTest::mousePress(bar, Qt::LeftButton, {}, start);
        QTest::mouseMove(bar, start + QPoint(40, 0));
        QTest::mouseMove(bar, start + QPoint(80, 0));
        QVERIFY(bar->value() > 60);
        QTest::qWait(60);
        QVERIFY(!queueTexts().contains("SL:")); // nothing while dragging
        QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(80, 0));
        WAIT_QUEUE(QString("SL:%1|").arg(bar->value()));
        const int dragged = bar->value();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(thumbCentre(bar).x() - 120, start.y()));
        QVERIFY(bar->value() < dragged - 40); // moved to the click, not by one page
        WAIT_QUEUE(QString("SL:%1|").arg(bar->value()));
        QApplication::setActiveWindow(sl->window());
        sl->setFocus();
        QTRY_VERIFY(bar->hasFocus());
        const int before = bar->value();
        QTest::keyClick(bar, Qt::Key_Right);
        WAIT_QUEUE(QString("SL:%1|").arg(before + 1));
        QTest::keyClick(bar, Qt::Key_End);
        WAIT_QUEUE("SL:100|");
        closeWindow("Sliders");
        WAIT_END(run);
    }

    // A message$ loop receives every one of 1,000 releases of the thumb, in order.
    void thousandReleasesInOrder()
    {
        Program run(program(R"(
window open 0,0 to 1099,99, "W", "Releases"
slider 10,10 to 1049,60, "SL", "", 0, 999, "W"
print "ready"
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        TovSliderBar *bar = find<TovSlider>("SL")->Bar();
        QString expected;
        const int y = thumbCentre(bar).y();
        for (int i = 0; i < 1000; i++) {
            const int x = 12 + (i * 7919) % (bar->width() - 24);
            QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, y));
            QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, y));
            expected += QString("SL:%1|").arg(bar->value());
        }
        closeWindow("Releases");
        WAIT_END(run);
        QCOMPARE(queueTexts(), expected + "W:_QuitRequested|");
    }

    // Ramps, keys and fields each queue "id:r:g:b|" on every change; SET keeps the low 8
    // bits (300 is 44) and queues nothing; the swatch shows the colour.
    void colourControls()
    {
        Program run(program(R"(
window open 100,100 to 499,299, "W", "Colours"
colorcontrol 10,10, "CC", "W"
colorcontrol set "CC", 300, 0, -1
print "get ", colorcontrol get("CC", "Red"), " ", colorcontrol get("CC", "green"), " ", colorcontrol get("CC", "Red or Blue")
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("get 44 0 255");
        auto *cc = find<TovColorControl>("CC");
        QVERIFY(cc);
        const QImage shown = cc->grab().toImage();
        QVERIFY(near(shown.pixelColor(cc->SwatchRect().center()), 44, 0, 255));
        TovColorRamps *ramps = nullptr;
        for (QWidget *child : cc->findChildren<QWidget *>())
            ramps = ramps ? ramps : dynamic_cast<TovColorRamps *>(child);
        QVERIFY(ramps);
        const int greenRow = ramps->height() / 2;
        QTest::mouseClick(ramps, Qt::LeftButton, {}, QPoint(ramps->width() / 2, greenRow));
        const int green = cc->Colour().green();
        QVERIFY2(green > 100 && green < 156, qPrintable(QString("%1 %2x%3 %4")
                                                            .arg(green)
                                                            .arg(ramps->width())
                                                            .arg(ramps->height())
                                                            .arg(cc->Colour().name())));
        WAIT_QUEUE(QString("CC:44:%1:255|").arg(green));
        QApplication::setActiveWindow(cc->window());
        ramps->setFocus();
        QTRY_VERIFY(ramps->hasFocus());
        QTest::keyClick(ramps, Qt::Key_Right); // the green ramp, one up
        WAIT_QUEUE(QString("CC:44:%1:255|").arg(green + 1));
        QTest::keyClick(ramps, Qt::Key_Up);
        QTest::keyClick(ramps, Qt::Key_Home); // red to 0
        WAIT_QUEUE(QString("CC:0:%1:255|").arg(green + 1));
        auto *blue = cc->findChildren<QSpinBox *>().at(2);
        blue->setFocus();
        blue->selectAll();
        QTest::keyClicks(blue, "7");
        QTest::keyClick(blue, Qt::Key_Return);
        WAIT_QUEUE(QString("CC:0:%1:7|").arg(green + 1));
        QVERIFY(near(cc->grab().toImage().pixelColor(cc->SwatchRect().center()), 0, green + 1, 7));
        closeWindow("Colours");
        WAIT_END(run);
    }

    // A status bar shows its value out of 100 (clamped), with the labels SET gives.
    void statusBars()
    {
        Program run(program(R"(
window open 100,100 to 499,299, "W", "Status"
statusbar 10,10 to 210,45, "ST", "Label", "Trail", "W"
statusbar 10,60 to 210,95, "FULL", "", "", "W"
statusbar set "ST", "Half", "done", 50
statusbar set "FULL", "", "", 150
print "ready"
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        auto *st = find<TovStatusBar>("ST");
        QVERIFY(st);
        QCOMPARE(st->Value(), 50.0);
        QCOMPARE(find<TovStatusBar>("FULL")->Value(), 100.0);
        const QImage image = st->grab().toImage();
        const int y = st->height() - 5;
        QVERIFY(image.pixelColor(st->width() / 4, y) != image.pixelColor(st->width() * 3 / 4, y));
        closeWindow("Status");
        WAIT_END(run);
    }

    // SCROLLBAR wraps a view: format 1 gives a vertical bar only, 4 a horizontal one only;
    // the position scrolls the view's drawing and children; SET and GET agree.
    void scrollBars()
    {
        Program run(program(R"(
window open 100,100 to 499,299, "W", "Scroll"
view 10,10 to 109,109, "V", "W"
draw set "bgcolor", 255, 255, 255, "V"
draw set "highcolor", 0, 0, 255, "V"
draw rect 0,150 to 99,199, "V"
button 10,120 to 89,139, "INNER", "In", "V"
scrollbar "S", 1, "V"
view 150,10 to 249,109, "H", "W"
scrollbar "S2", 4, "H"
scrollbar set "S", "Vertical Range", 0, 200
scrollbar set "S", "Vertical Steps", 5, 50
scrollbar set "S", "Vertical Position", 150
print "pos ", scrollbar get("S", "Vertical")
print "frame ", view get("S", "position-x"), " ", view get("S", "width"), " ", view get("S", "height")
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("frame 8 117 103\n");
        QVERIFY(Program::output().contains("pos 150\n"));
        auto *s = find<TovScrollFrame>("S");
        auto *s2 = find<TovScrollFrame>("S2");
        QVERIFY(s && s2);
        QVERIFY(s->Bar(Qt::Vertical) && !s->Bar(Qt::Horizontal));
        QVERIFY(!s2->Bar(Qt::Vertical) && s2->Bar(Qt::Horizontal));
        QCOMPARE(s->Bar(Qt::Vertical)->pageStep(), 50);
        QCOMPARE(s->Bar(Qt::Vertical)->singleStep(), 5);
        QWidget *v = Program::widget("V");
        QCOMPARE(v->size(), QSize(100, 100)); // the view keeps its size
        QCOMPARE(Program::widget("INNER")->y(), 120 - 150);
        QTRY_VERIFY(near(v->grab().toImage().pixelColor(50, 10), 0, 0, 255)); // drawn at 160
        QVERIFY(near(v->grab().toImage().pixelColor(50, 60), 255, 255, 255));
        s->Bar(Qt::Vertical)->setValue(0); // the user scrolls back
        QCOMPARE(Program::widget("INNER")->y(), 120);
        QTRY_VERIFY(near(v->grab().toImage().pixelColor(50, 10), 255, 255, 255));
        closeWindow("Scroll");
        WAIT_END(run);
    }

    // Tab and Shift+Tab go through the controls in the order they were made (a label and
    // views are no stops; a radio group is one, at its selected button; a control keeps its
    // place when SCROLLBAR puts its view into a scroll view); Space toggles a
    // check box, the arrow keys choose in a radio group and move a slider, Enter sends a
    // text control's text.
    void keyboardThroughControls()
    {
        Program run(program(R"(
window open 100,100 to 399,399, "W", "Keys"
text 10,10, "T", "Label", "W"
button 10,30 to 100,55, "B1", "One", "W"
view 200,10 to 290,60, "V", "W"
checkbox 10,60, "C1", "Check", 0, "W"
textcontrol 10,90 to 200,115, "TC", "Name:", "", "W"
radiobutton 10,120, "R1", "A", 1, "W"
radiobutton 10,145, "R2", "B", 0, "W"
slider 10,170 to 200,210, "SL", "S", 0, 10, "W"
view 210,170 to 290,240, "SV", "W"
button 5,5 to 60,30, "IN", "In", "SV"
button 10,220 to 100,245, "B2", "Two", "W"
scrollbar "SCR", 1, "SV"
print "ready"
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        QWidget *window = Program::window("Keys");
        QApplication::setActiveWindow(window);
        QTRY_VERIFY(window->isActiveWindow());
        QWidget *b1 = Program::widget("B1");
        b1->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(b1->hasFocus());
        const QStringList order = {"C1", "TC", "R1", "SL", "IN", "B2", "B1"};
        for (const QString &id : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_VERIFY2(Program::widget(id)->hasFocus(), qPrintable(id));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(Program::widget("B2")->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(Program::widget("IN")->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(Program::widget("SL")->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        WAIT_QUEUE("SL:1|");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(Program::widget("R1")->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        WAIT_QUEUE("R2|");
        QVERIFY(find<TovRadioButton>("R2")->isChecked() &&
                !find<TovRadioButton>("R1")->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(Program::widget("TC")->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "Ann");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        WAIT_QUEUE("TC:Ann|");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTRY_VERIFY(Program::widget("C1")->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        WAIT_QUEUE("C1:ON|");
        closeWindow("Keys");
        WAIT_END(run);
    }

    // OPTION SET with a number applies each of "enabled", "focus" and "visible" that occurs
    // in the option (any case, anywhere), in that order; "visible" leaves views that are not
    // controls alone (a list box), "enabled" takes drop boxes too. One target per row; the
    // focus is read right after its row.
    void optionSetWords()
    {
        const struct {
            const char *name, *setup, *option;
            int value;
            const char *expected; // enabled, focused, visible after the row
        } rows[] = {
            {"enabled 0", "", "enabled", 0, "0 0 1"},
            {"capitals", "", "Enabled", 0, "0 0 1"},
            {"inside a longer word", "", "set-ENABLED-now", 0, "0 0 1"},
            {"any other number enables", "enabled|0", "enabled", 5, "1 0 1"},
            {"enabled and focus", "enabled|0", "focus, enabled", 1, "1 1 1"},
            {"focus given up", "focus|1", "focus", 0, "1 0 1"},
            {"hidden", "", "visible", 0, "1 0 0"},
            {"shown again", "visible|0", "Visible", 1, "1 0 1"},
            {"visible and enabled", "", "visible+enabled", 0, "0 0 0"},
            {"a label is no control", "label", "visible", 0, "1 0 1"},
            {"focus of a view", "view", "FOCUS", 1, "1 1 1"},
            {"a drop box is enabled like a control", "dropbox", "enabled", 0, "0 0 1"},
            {"a list box is no control", "listbox", "visible", 0, "1 0 1"},
        };
        QString targets, statements;
        int i = 0;
        for (const auto &row : rows) {
            const QString id = QString("O%1").arg(i);
            const int y = 50 + 25 * i;
            const QString setup = row.setup;
            if (setup == "label")
                targets += QString("text 10,%1, \"%2\", \"Label\", \"W\"\n").arg(y).arg(id);
            else if (setup == "dropbox")
                targets += QString("dropbox 10,%1 to 99,%2, \"%3\", \"Choose\", \"W\"\n")
                               .arg(y)
                               .arg(y + 20)
                               .arg(id);
            else if (setup == "listbox")
                targets += QString("listbox 10,%1 to 99,%2, \"%3\", 1, \"W\"\n")
                               .arg(y)
                               .arg(y + 20)
                               .arg(id);
            else if (setup == "view")
                targets +=
                    QString("view 10,%1 to 99,%2, \"%3\", \"W\"\n").arg(y).arg(y + 20).arg(id);
            else
                targets += QString("button 10,%1 to 99,%2, \"%3\", \"Target\", \"W\"\n")
                               .arg(y)
                               .arg(y + 20)
                               .arg(id);
            if (setup.contains('|')) {
                const QStringList parts = setup.split('|');
                statements +=
                    QString("option set \"%1\", \"%2\", %3\n").arg(id, parts[0], parts[1]);
            }
            statements +=
                QString("option set \"%1\", \"%2\", %3\n").arg(id, row.option).arg(row.value);
            statements += QString("print \"row %1 focused \", view get(\"%2\", \"focused\")\n")
                              .arg(i)
                              .arg(id);
            i++;
        }
        const QString text =
            "window open 100,100 to 399,599, \"W\", \"Options\"\n"
            "button 10,10 to 99,39, \"GO\", \"Go\", \"W\"\n" +
            targets + "print \"ready\"\nrepeat\n  m$ = message$\nuntil (instr(m$, \"GO|\") > 0)\n" +
            statements + "print \"done\"\n" + EVENT_LOOP;
        Program run(text.toUtf8().constData());
        WAIT_FOR("ready");
        QWidget *window = Program::window("Options");
        QApplication::setActiveWindow(window);
        QTRY_VERIFY(window->isActiveWindow());
        QTest::mouseClick(Program::widget("GO"), Qt::LeftButton);
        WAIT_FOR("done");
        i = 0;
        for (const auto &row : rows) {
            QWidget *target = Program::widget(QString("O%1").arg(i));
            const QString focused =
                Program::output().contains(QString("row %1 focused 1").arg(i)) ? "1" : "0";
            const QString state = QString("%1 %2 %3")
                                      .arg(target->isEnabled() ? 1 : 0)
                                      .arg(focused)
                                      .arg(target->isVisible() ? 1 : 0);
            QVERIFY2(state == row.expected, qPrintable(QString("%1: %2").arg(row.name, state)));
            i++;
        }
        window->close();
        WAIT_END(run);
        QCOMPARE(run.exitCode(), 0);
    }

    void optionSetLabel()
    {
        Program run(program(R"(
window open 100,100 to 399,299, "W", "Labels"
button 10,10 to 99,39, "B", "Old", "W"
checkbox 10,50, "C", "Old", 0, "W"
textcontrol 10,80 to 200,105, "TC", "Old:", "", "W"
slider 10,120 to 200,160, "SL", "Old", 0, 10, "W"
option set "B", "LABEL", "New & shiny"
option set "C", "the label", "New"
option set "TC", "label", "New:"
option set "SL", "Label", "New"
print "ready"
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        QCOMPARE(find<TovButton>("B")->text(), QString("New && shiny"));
        QCOMPARE(find<TovCheckBox>("C")->text(), QString("New"));
        QCOMPARE(find<TovTextControl>("TC")->Label()->text(), QString("New:"));
        QVERIFY(find<TovSlider>("SL")->findChild<QLabel *>()->text() == "New");
        closeWindow("Labels");
        WAIT_END(run);
    }

    // Text labels: TEXT x,y puts the label's corner at (x, y - 3); TEXT SET aligns it.
    // Tooltips are shown as given; OPTION COLOR paints a widget's background.
    void labelsTooltipsAndColours()
    {
        Program run(program(R"(
window open 100,100 to 399,299, "W", "Labels"
text 10,20, "T1", "Hello <b>you</b>", "W"
text 10,40 to 200,60, "T2", "Right", "W"
text set "T2", "ALIGN-RIGHT"
button 10,80 to 99,109, "B", "Tip", "W"
tooltip "B", "Save <b>now</b>"
tooltip "T1", ""
tooltip "W", "The window view"
tooltip color "bg", 255, 0, 0
option color "T2", "anything", 300, 0, 0
print "ready"
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        auto *t1 = find<TovStringView>("T1");
        QCOMPARE(t1->pos(), QPoint(10, 17));
        QCOMPARE(t1->text(), QString("Hello <b>you</b>"));
        QCOMPARE(t1->textFormat(), Qt::PlainText);
        auto *t2 = find<TovStringView>("T2");
        QVERIFY(t2->alignment() & Qt::AlignRight);
        QVERIFY(Program::widget("B")->toolTip().contains("&lt;b&gt;now"));
        QVERIFY(Program::widget("W")->toolTip() == "The window view");
        QVERIFY(near(t2->grab().toImage().pixelColor(2, 2), 44, 0, 0));
        closeWindow("Labels");
        WAIT_END(run);
    }

    // With a catalog loaded, the labels and texts the program gives controls are translated,
    // but not the label of OPTION SET nor the labels of a status bar.
    void localisedLabels()
    {
        const QString catalog = QString(QT_TESTCASE_SOURCEDIR) + "/../programs/gui/locale/de.mo";
        const QString text = QString(R"(
localize "%1"
window open 100,100 to 399,299, "W", "Hello"
button 10,10 to 99,39, "B", "Hello", "W"
checkbox 10,50, "C", "World", 0, "W"
radiobutton 10,80, "R", "Hello", 0, "W"
text 10,120, "T", "World", "W"
textcontrol 10,140 to 200,165, "TC", "Hello", "World", "W"
slider 10,170 to 200,220, "SL", "Hello", 0, 10, "W"
slider label "SL", "Hello", "World"
statusbar 210,10 to 390,40, "ST", "Hello", "World", "W"
tooltip "B", "World"
checkbox 10,230, "C2", "", 0, "W"
option set "C2", "label", "Hello"
print "ready"
)")
                                 .arg(catalog) +
                             EVENT_LOOP;
        Program run(text.toUtf8().constData());
        WAIT_FOR("ready");
        QCOMPARE(find<TovButton>("B")->text(), QString("Hallo"));
        QCOMPARE(find<TovCheckBox>("C")->text(), QString("Welt"));
        QCOMPARE(find<TovRadioButton>("R")->text(), QString("Hallo"));
        QCOMPARE(find<TovStringView>("T")->text(), QString("Welt"));
        QCOMPARE(find<TovTextControl>("TC")->Label()->text(), QString("Hallo"));
        QCOMPARE(find<TovTextControl>("TC")->Field()->text(), QString("Welt"));
        QStringList sliderTexts;
        for (QLabel *label : find<TovSlider>("SL")->findChildren<QLabel *>())
            sliderTexts << label->text();
        QCOMPARE(sliderTexts, QStringList({"Hallo", "Hallo", "Welt"}));
        QCOMPARE(Program::widget("B")->toolTip(), QString("Welt"));
        QCOMPARE(find<TovCheckBox>("C2")->text(), QString("Hello"));
        QCOMPARE(find<TovStatusBar>("ST")->Label() + find<TovStatusBar>("ST")->TrailingLabel(),
                 QString("HelloWorld"));
        closeWindow("Hallo");
        WAIT_END(run);
    }

    // VIEW DROPZONE makes a view take dropped files, one text per file.
    void dropZone()
    {
        Program run(program(R"(
window open 100,100 to 399,299, "W", "Drops"
view 10,10 to 99,99, "V", "W"
view 110,10 to 199,99, "OTHER", "W"
view dropzone "V"
print "ready"
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        auto *view = dynamic_cast<TovView *>(Program::widget("V"));
        QVERIFY(view && view->acceptDrops() && view->dropZone);
        QVERIFY(!Program::widget("OTHER")->acceptDrops());
        view->Dropped({QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b c.png")});
        WAIT_QUEUE("V:_Dropped:/tmp/a.txt|V:_Dropped:/tmp/b c.png|");
        closeWindow("Drops");
        WAIT_END(run);
    }

    // The mouse records of controls, composite ones included, reach MOUSEMOVE$.
    void mouseRecords()
    {
        Program run(R"(
window open 100,100 to 399,299, "W", "Mouse"
button 10,10 to 99,39, "B", "Press", "W"
textcontrol 10,50 to 200,75, "TC", "Name:", "", "W"
print "ready"
repeat
  m$ = mousemove$
  if (m$ <> "") print "mouse:", m$
  k$ = message$
until (instr(k$, "W:_QuitRequested") > 0)
)");
        WAIT_FOR("ready");
        QTest::mousePress(Program::widget("B"), Qt::LeftButton);
        WAIT_FOR("B:_MouseDown|B:_LeftMouseButton|");
        QTest::mouseRelease(Program::widget("B"), Qt::LeftButton);
        WAIT_FOR("mouse:B:_MouseUp|");
        QTest::mousePress(find<TovTextControl>("TC")->Field(), Qt::LeftButton, {}, QPoint(5, 5));
        WAIT_FOR("TC:_MouseDown|TC:_LeftMouseButton|");
        QTest::mouseRelease(find<TovTextControl>("TC")->Field(), Qt::LeftButton, {}, QPoint(5, 5));
        closeWindow("Mouse");
        WAIT_END(run);
        QVERIFY(!Program::output().contains("W:_MouseDown"));
    }

    // Under a dark palette the controls draw with its colours.
    void darkPalette()
    {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(40, 40, 40));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Base, QColor(20, 20, 20));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::Button, QColor(60, 60, 60));
        dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
        dark.setColor(QPalette::Mid, QColor(90, 90, 90));
        QApplication::setPalette(dark);
        Program run(program(R"(
window open 100,100 to 399,299, "W", "Dark"
text 10,20, "T", "WWWWWW", "W"
slider 10,40 to 200,80, "SL", "", 0, 100, "W"
print "ready"
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        const QImage label = Program::widget("T")->grab().toImage();
        bool light = false, background = false;
        for (int x = 0; x < label.width(); x++)
            for (int y = 0; y < label.height(); y++) {
                light = light || label.pixelColor(x, y).lightness() > 180;
                background = background || near(label.pixelColor(x, y), 40, 40, 40);
            }
        QVERIFY(light && background);
        TovSliderBar *bar = find<TovSlider>("SL")->Bar();
        const QImage slider = bar->grab().toImage();
        QVERIFY(near(slider.pixelColor(bar->width() - 20, thumbCentre(bar).y()), 90, 90, 90, 10));
        closeWindow("Dark");
        WAIT_END(run);
    }

    // With QT_SCALE_FACTOR=2 (its own CTest entry) a window of controls has twice the
    // pixels and picture buttons scale their pictures.
    void hiDpi()
    {
        if (qApp->devicePixelRatio() < 2)
            QSKIP("needs QT_SCALE_FACTOR=2");
        QImage halves(40, 24, QImage::Format_ARGB32);
        halves.fill(Qt::red);
        for (int y = 0; y < 24; y++)
            for (int x = 20; x < 40; x++)
                halves.setPixelColor(x, y, Qt::blue);
        const QString path = pictureDirectory().filePath("halves.png");
        QVERIFY(halves.save(path));
        Program run((QString(R"(
window open 100,100 to 399,299, "W", "HiDPI"
button image 10,10, "BI", "%1", "%1", "%1", "W"
button 10,50 to 109,79, "B", "Sharp", "W"
print "ready"
)")
                         .arg(path) +
                     EVENT_LOOP)
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        QWidget *bi = Program::widget("BI");
        QCOMPARE(bi->size(), QSize(40, 24));
        const QImage image = bi->grab().toImage();
        QCOMPARE(image.size(), QSize(80, 48));
        QVERIFY(near(image.pixelColor(10, 24), 255, 0, 0));
        QVERIFY(near(image.pixelColor(70, 24), 0, 0, 255));
        QCOMPARE(Program::widget("B")->grab().toImage().size(), QSize(200, 60));
        closeWindow("HiDPI");
        WAIT_END(run);
    }

    // A real X window under Xvfb (its own CTest entry): one control of each kind reaches the
    // screen, and a click made with xdotool on a button reaches the program's queue.
    void xvfbControls()
    {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs the xcb platform (run under Xvfb)");
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("needs xdotool");
        const QString red = writePicture("red.png", Qt::red, QSize(30, 20));
        Program run((QString(R"(
window open 40,40 to 479,379, "W", "Smoke"
text 10,20, "T", "A label", "W"
button 10,30 to 109,59, "BTN", "Press", "W"
button image 120,30, "BI", "%1", "%1", "%1", "W"
checkbox 10,70, "CB", "Check", 1, "W"
checkbox image 120,70, "CI", "%1", "%1", "%1", "%1", 0, "W"
radiobutton 10,100, "R", "Radio", 1, "W"
textcontrol 10,130 to 300,155, "TC", "Name:", "text", "W"
slider 10,165 to 300,210, "SL", "Slider", 0, 100, "W"
colorcontrol 10,220, "CC", "W"
statusbar 10,300 to 300,330, "ST", "Status", "50%", "W"
statusbar set "ST", "Status", "50%", 50
view 320,20 to 419,119, "V", "W"
scrollbar "SB", 3, "V"
print "ready"
)")
                         .arg(red) +
                     EVENT_LOOP)
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        QWidget *window = Program::window("Smoke");
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QWidget *button = Program::widget("BTN");
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT(
            (shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
             near(shot.pixelColor(Program::widget("BI")->mapToGlobal(QPoint(15, 10))), 255, 0, 0)),
            TIMEOUT_MS);
        shot.save(QDir::temp().filePath("tov-controls-xvfb.png"));
        QVERIFY(shot.pixelColor(onScreen.topLeft() + QPoint(5, 5)) !=
                    shot.pixelColor(window->geometry().topLeft() + QPoint(5, 5)) ||
                shot.pixelColor(onScreen.center()) !=
                    shot.pixelColor(window->geometry().topLeft() + QPoint(5, 5)));
        const QPoint centre = onScreen.center();
        QCOMPARE(QProcess::execute("xdotool", {"mousemove", QString::number(centre.x()),
                                               QString::number(centre.y()), "click", "1"}),
                 0);
        WAIT_QUEUE("BTN|");
        window->close();
        WAIT_END(run);
    }
};

TOV_GUI_TEST_MAIN(ControlsTest)

#include "controls_test.moc"
