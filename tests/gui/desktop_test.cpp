// GUI tests of tov on the desktop: the desktop ids of signatures, the default colours of
// views under a light and a dark palette (and the program's own colours kept exactly), and
// box labels drawn whole on their border. Pixels come from grab(); the window class and
// icon on a real X display are checked by identity.sh.
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <string>

#include "gui/TovInterface.h"
#include "tests/gui/harness.h"

namespace
{
constexpr int TIMEOUT_MS = 10000;

#define WAIT_FOR(text) QTRY_VERIFY_WITH_TIMEOUT(Program::output().contains(text), TIMEOUT_MS)
#define WAIT_END(program) QTRY_VERIFY_WITH_TIMEOUT((program).finished(), TIMEOUT_MS)

// The program then waits until its window "W" is closed.
constexpr const char *UNTIL_CLOSED = R"(
print "ready"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
)";

QByteArray program(const QString &body)
{
    return (body + UNTIL_CLOSED).toUtf8();
}

void closeWindow(const Program &program)
{
    if (QWidget *window = Program::widget("W"))
        window->window()->close();
    WAIT_END(program);
}

QString hex(QRgb pixel)
{
    return QString::number(pixel, 16).rightJustified(8, '0');
}

// A palette of a dark theme: light text on dark windows.
QPalette darkPalette()
{
    QPalette palette(QColor(45, 45, 48));
    palette.setColor(QPalette::Window, QColor(32, 34, 37));
    palette.setColor(QPalette::WindowText, QColor(230, 230, 225));
    palette.setColor(QPalette::Base, QColor(20, 20, 22));
    palette.setColor(QPalette::Text, QColor(230, 230, 225));
    return palette;
}

// Sets the application's palette for one case and puts the old one back.
class PaletteForCase
{
  public:
    explicit PaletteForCase(const QPalette &palette) : saved(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~PaletteForCase() { QApplication::setPalette(saved); }

  private:
    QPalette saved;
};

// A pixel of text ink, down to the faint edges of antialiased letters, on the light panel
// and on yellow (the border's top line counts too, but it runs inside the label's rows).
bool ink(QRgb pixel)
{
    return qGray(pixel) < 200;
}

// The rows (first, last) of `image` in the columns [left, right) holding ink; (-1, -1)
// without any.
std::pair<int, int> inkRows(const QImage &image, int left, int right)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); y++)
        for (int x = std::max(left, 0); x < std::min(right, image.width()); x++)
            if (ink(image.pixel(x, y))) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

// How many rows of ink `text` has in `font`, drawn alone at the device pixel ratio.
int inkHeight(const QString &text, const QFont &font, qreal ratio)
{
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(text) + 20, 3 * metrics.height());
    QImage image(size * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(10, metrics.height() * 1.5), text);
    painter.end();
    const auto [first, last] = inkRows(image, 0, image.width());
    return last - first + 1;
}
} // namespace

class DesktopTest : public QObject
{
    Q_OBJECT

  private slots:
    // Signatures in the form "application/x-vnd.Vendor-Name" become reverse-domain desktop
    // ids; others keep their words under "net.tov"; nothing a desktop id can not hold
    // survives.
    void desktopIds()
    {
        const struct {
            const char *signature, *id;
        } cases[] = {
            {"application/x-vnd.Vandrel-Orvanta", "net.vandrel.Orvanta"},
            {"application/x-vnd.tov-app", "net.tov.app"},
            {"", "net.tov.app"},
            {"APPLICATION/X-VND.Be-TRAK", "net.be.TRAK"},
            {"application/x-vnd.Haiku-Web-Positive", "net.haiku.Web-Positive"},
            {"application/x-vnd.My Co-3D viewer", "net.my_co._3D_viewer"},
            {"application/x-vnd.Ünï-App", "net.__n__.App"},
            {"text/x-notes", "net.tov.text.x-notes"},
            {"application/x-vnd.-Nameless", "net.tov.x-vnd.-Nameless"},
            {"application/x-vnd.Vendor-", "net.tov.x-vnd.Vendor-"},
            {"a..b//c", "net.tov.a.b.c"},
        };
        for (const auto &c : cases)
            QVERIFY2(desktop_id(c.signature) == c.id,
                     qPrintable(
                         QString("%1 gave %2").arg(c.signature, desktop_id(c.signature).c_str())));
    }

    // A view the program has not coloured takes its background, low and high colours from
    // the palette as one set: under the default palette the panel background and black.
    // Colours the program sets are kept exactly.
    void defaultColoursLight()
    {
        const QPalette standard = QApplication::style()->standardPalette();
        QCOMPARE(standard.color(QPalette::Window), QColor(239, 239, 239));
        QCOMPARE(standard.color(QPalette::WindowText), QColor(0, 0, 0));
        checkColours(standard);
    }

    // Under a dark palette: light text on the dark window colour.
    void defaultColoursDark() { checkColours(darkPalette()); }

    // A box's label sits on the top line of its border, above the inner view, with all
    // of its ink: an accent above a capital and the descenders below the line reaching
    // into the inner view (here yellow) alike, at any scale factor. Style 0 has no border.
    void boxLabelOnBorder()
    {
        const QString label = QString::fromUtf8("Ágy jumpy");
        Program run(program(R"(
window open 100,100 to 349,299, "W", "Boxes"
boxview 10,10 to 239,59, "B0", "Ágy jumpy", 0, "W"
boxview 10,70 to 239,119, "B1", "Ágy jumpy", 1, "W"
boxview 10,130 to 239,179, "B2", "Ágy jumpy", 2, "W"
draw set "bgcolor", 255, 255, 0, "B0"
draw set "bgcolor", 255, 255, 0, "B1"
draw set "bgcolor", 255, 255, 0, "B2"
)"));
        WAIT_FOR("ready");
        for (const char *id : {"B0", "B1", "B2"}) {
            QWidget *inner = Program::widget(id);
            QVERIFY(inner);
            QWidget *box = inner->parentWidget();
            const QImage image = box->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            const int innerTop = static_cast<int>(inner->y() * ratio);
            QCOMPARE(inner->geometry().topLeft(), QPoint(3, 12));
            // The label's ink: between the border's sides, in the top rows.
            const int side = static_cast<int>(3 * ratio);
            const auto [first, last] =
                inkRows(image.copy(0, 0, image.width(), 2 * innerTop), side, image.width() - side);
            QVERIFY2(first >= 0, id);
            QVERIFY2(last >= innerTop,
                     qPrintable(QString("%1: the descenders end at %2").arg(id).arg(last)));
            const int expected = inkHeight(label, box->font(), ratio);
            QVERIFY2(last - first + 1 == expected,
                     qPrintable(QString("%1: %2 rows of ink, alone %3")
                                    .arg(id)
                                    .arg(last - first + 1)
                                    .arg(expected)));
            // The border's top line, left of the label, runs through the label's rows.
            int line = -1;
            for (int y = 0; y < innerTop && line < 0; y++)
                if (ink(image.pixel(static_cast<int>(4 * ratio), y)))
                    line = y;
            if (QByteArray(id) == "B0") {
                QVERIFY2(line < 0, "style 0 draws no border");
                continue;
            }
            QVERIFY2(line > first && line < last,
                     qPrintable(QString("%1: line at %2, label from %3 to %4")
                                    .arg(id)
                                    .arg(line)
                                    .arg(first)
                                    .arg(last)));
        }
        closeWindow(run);
    }

  private:
    // Runs a program under `palette` with a view in the default colours and one in its own,
    // and compares their pixels with the palette's and the program's colours.
    void checkColours(const QPalette &palette)
    {
        PaletteForCase theme(palette);
        const QRgb window = palette.color(QPalette::Window).rgb();
        const QRgb text = palette.color(QPalette::WindowText).rgb();
        Program run(program(R"(
window open 100,100 to 299,249, "W", "Colours"
view 0,0 to 99,99, "D", "W"
draw set 0, "HighSolidFill"
draw rect 10,10 to 19,19, "D"
draw set 0, "LowSolidFill"
draw rect 30,10 to 39,19, "D"
draw set "DejaVu Sans, Bold, 30", "D"
draw text 10,80, "Hi", "D"
view 100,0 to 199,99, "P", "W"
draw set "bgcolor", 10, 20, 30, "P"
draw set "highcolor", 1, 2, 3, "P"
draw set "lowcolor", 200, 201, 202, "P"
draw set 0, "HighSolidFill"
draw rect 10,10 to 19,19, "P"
draw set 0, "LowSolidFill"
draw rect 30,10 to 39,19, "P"
)"));
        WAIT_FOR("ready");
        QTRY_VERIFY(Program::widget("P"));
        const QImage own = Program::widget("P")->grab().toImage();
        const QImage fresh = Program::widget("D")->grab().toImage();
        const QImage main = Program::widget("W")->grab().toImage();
        const struct {
            const QImage &image;
            int x, y;
            QRgb expected;
            const char *what;
        } samples[] = {
            {main, 50, 130, window, "main view background"},
            {fresh, 50, 50, window, "view background"},
            {fresh, 15, 15, text, "high colour"},
            {fresh, 35, 15, window, "low colour"},
            {own, 50, 50, qRgb(10, 20, 30), "program's background"},
            {own, 15, 15, qRgb(1, 2, 3), "program's high colour"},
            {own, 35, 15, qRgb(200, 201, 202), "program's low colour"},
        };
        for (const auto &s : samples) {
            const QRgb got = s.image.pixel(s.x, s.y);
            QVERIFY2((got & 0xffffff) == (s.expected & 0xffffff),
                     qPrintable(QString("%1: %2, not %3").arg(s.what, hex(got), hex(s.expected))));
        }
        // The text in the default colours stands out from its background.
        int contrast = 0;
        for (int y = 50; y < 85; y++)
            for (int x = 10; x < 60; x++)
                contrast = std::max(contrast, std::abs(qGray(fresh.pixel(x, y)) - qGray(window)));
        QVERIFY2(contrast > 150, qPrintable(QString::number(contrast)));
        closeWindow(run);
    }
};

TOV_GUI_TEST_MAIN(DesktopTest)

#include "desktop_test.moc"
