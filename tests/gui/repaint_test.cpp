// Repaint tests: a view paints only its new records onto the canvas it keeps, and the
// pixels are always those of the whole list painted afresh (across bursts of drawing, a
// new view colour, DRAW FLUSH, a resize and a device pixel ratio of 2); drawing statements
// that go to the GUI thread unwaited are all in the picture once the program has gone on.
#include <QApplication>
#include <QPainter>
#include <QTest>

#include "gui/TovView.h"
#include "tests/gui/harness.h"

namespace
{
constexpr int TIMEOUT_MS = 10000;
#define WAIT_FOR(text) QTRY_VERIFY_WITH_TIMEOUT(Program::output().contains(text), TIMEOUT_MS)
#define WAIT_END(program) QTRY_VERIFY_WITH_TIMEOUT((program).finished(), TIMEOUT_MS)

// What the view shows, as it renders itself.
QImage shown(TovView *view)
{
    return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The whole list painted afresh, straight from the list, at the view's pixel ratio.
QImage replayed(TovView *view)
{
    const qreal ratio = view->devicePixelRatioF();
    QImage image((QSizeF(view->size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    view->PaintList(painter, view->rect());
    return image;
}

// The first pixel where two pictures differ, for the failure message.
QByteArray difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QByteArray("sizes ") + QByteArray::number(a.width()) + "x" +
               QByteArray::number(a.height()) + " and " + QByteArray::number(b.width()) + "x" +
               QByteArray::number(b.height());
    for (int y = 0; y < a.height(); y++)
        for (int x = 0; x < a.width(); x++)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "pixel " + QByteArray::number(x) + "," + QByteArray::number(y) + ": " +
                       QByteArray::number(a.pixel(x, y), 16) + " against " +
                       QByteArray::number(b.pixel(x, y), 16);
    return "";
}

#define COMPARE_PICTURES(a, b)                                                                     \
    do {                                                                                           \
        const QByteArray why = difference(a, b);                                                   \
        QVERIFY2(why.isEmpty(), why.constData());                                                  \
    } while (0)

// Bursts of every kind of record; after each the program waits for the window's close box.
constexpr const char *BURSTS = R"(
window open 100,100 to 399,299, "W", "Repaint"
view 10,10 to 209,159, "V", "W"
sub proceed()
  local m$
  repeat
    m$ = message$
  until (instr(m$, "W:_QuitRequested|") > 0)
end sub
draw set "bgcolor", 250, 250, 240, "V"
draw set "highcolor", 200, 20, 20, "V"
draw line 0, 0 to 199, 149, "V"
draw dot 5, 140, "V"
draw rect 10, 10 to 60, 40, "V"
draw set 1, "HighSolidFill"
draw rect 70, 10 to 90, 30, "V"
draw set 0, "HighSolidFill"
draw circle 150, 40, 25, "V"
print "burst 1"
proceed()
draw set "lowcolor", 0, 120, 0, "V"
draw set 0, "CheckeredFill"
draw ellipse 60, 100, 40, 20, "V"
draw set 0, "HighSolidFill"
draw set "system-bold", "V"
draw text 20, 80, "Bold words", "V"
draw set "alpha", 100
draw set "highcolor", 0, 0, 200, "V"
draw rect 30, 60 to 120, 130, "V"
draw set "alpha", 255
draw curve 0,149, 60,60, 140,60, 199,149, "V"
draw set "system-plain", "V"
draw text 100, 145, "plain", "V"
draw set "system-bold", "V"
draw set "highcolor", 0, 150, 150, "V"
draw set "lowcolor", 250, 200, 0, "V"
print "burst 2"
proceed()
draw text 120, 20, "bold still", "V"
draw set 0, "CheckeredFill"
draw rect 150, 100 to 190, 140, "V"
draw set 0, "HighSolidFill"
for i = 1 to 3000
  draw set "highcolor", mod(i * 37, 256), mod(i * 91, 256), mod(i * 13, 256), "V"
  draw line mod(i * 7, 200), mod(i * 11, 150) to mod(i * 13, 200), mod(i * 17, 150), "V"
next i
draw text 5, 20, "after many lines", "V"
print "burst 3"
proceed()
draw set "bgcolor", 230, 240, 255, "V"
draw circle 100, 75, 60, "V"
print "burst 4"
proceed()
draw flush "V"
draw line 0, 149 to 199, 0, "V"
print "burst 5"
proceed()
)";
} // namespace

class RepaintTests : public QObject
{
    Q_OBJECT

  private slots:
    // After each burst the view shows exactly what painting its whole list gives, and so
    // does a replay forced afterwards; a resize paints the list again at the new size.
    void canvasEqualsReplay()
    {
        Program program(BURSTS);
        TovView *view = nullptr;
        for (int burst = 1; burst <= 5; burst++) {
            WAIT_FOR(QString("burst %1").arg(burst));
            view = dynamic_cast<TovView *>(Program::widget("V"));
            QVERIFY(view);
            if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
                QCOMPARE(view->devicePixelRatioF(),
                         qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
            const QImage incremental = shown(view);
            COMPARE_PICTURES(incremental, replayed(view));
            view->Replay();
            COMPARE_PICTURES(shown(view), incremental);
            if (burst < 5)
                Program::window("Repaint")->close();
        }
        view->resize(240, 170);
        COMPARE_PICTURES(shown(view), replayed(view));
        Program::window("Repaint")->close();
        WAIT_END(program);
    }

    // Thousands of drawing statements go unwaited; once the program has printed what
    // follows them, the view holds them all, in order (the last colour wins at a pixel).
    void unwaitedDrawingIsShown()
    {
        Program program(R"(
window open 100,100 to 299,199, "W", "Unwaited"
view 0,0 to 99,99, "V", "W"
for i = 1 to 20000
  draw set "highcolor", 0, 0, mod(i, 200), "V"
  draw dot mod(i, 100), mod(int(i / 100), 100), "V"
next i
draw set "highcolor", 255, 0, 0, "V"
draw set 0, "HighSolidFill"
draw rect 40, 40 to 59, 59, "V"
print "drawn"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
)");
        WAIT_FOR("drawn");
        auto *view = dynamic_cast<TovView *>(Program::widget("V"));
        QVERIFY(view);
        const QImage picture = shown(view);
        // Two records of the new view, two per pass, then a colour and the square.
        QCOMPARE(view->drawList.size(), std::size_t(2 + 2 * 20000 + 2));
        QCOMPARE(picture.pixelColor(50, 50), QColor(255, 0, 0));
        QCOMPARE(picture.pixelColor(10, 10), QColor(0, 0, 11010 % 200));
        QCOMPARE(picture.pixelColor(99, 99), QColor(0, 0, 19999 % 200));
        Program::window("Unwaited")->close();
        WAIT_END(program);
    }
};

TOV_GUI_TEST_MAIN(RepaintTests)
#include "repaint_test.moc"
