// GUI tests of bitmaps, pictures and canvases: each case runs a BASIC program and checks
// the pixels it leaves in bitmaps (read from the bitmap list), views and canvases (from
// grab()); saved files are read back with Qt and with ImageMagick.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPaintEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <zlib.h>

#include "gui/TovBitmap.h"
#include "gui/TovBitmapView.h"
#include "gui/TovGui.h"
#include "gui/TovInterface.h"
#include "platform/Bitmap.h"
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

QString program(const QString &body, bool waits = true)
{
    return body + (waits ? UNTIL_CLOSED : "");
}

// The program text with "@/" standing for the folder `dir` (the program runs elsewhere).
QString inFolder(const QTemporaryDir &dir, const QString &text)
{
    QString result = text;
    return result.replace("@/", dir.path() + "/");
}

const TovBitmap *bitmapOf(const Program &program, const char *name)
{
    for (const std::unique_ptr<TovBitmap> &bitmap : program.application()->gui->bitmapList)
        if (bitmap->name == name)
            return bitmap.get();
    return nullptr;
}

// The widget's pixels as the screen would show them.
QImage shown(const char *id)
{
    return Program::widget(id)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Runs the event loop until `done` holds (QTRY_ waits in steps of 10 ms, which would slow
// a program that makes thousands of calls to the GUI thread).
template <typename Done> bool runUntil(Done done)
{
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(1);
    limit.start(TIMEOUT_MS);
    loop.exec();
    return done();
}

void closeWindow(const Program &program)
{
    if (QWidget *window = Program::widget("W"))
        window->window()->close();
    WAIT_END(program);
}

bool near(QRgb got, QRgb want, int tolerance)
{
    return std::abs(qRed(got) - qRed(want)) <= tolerance &&
           std::abs(qGreen(got) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(got) - qBlue(want)) <= tolerance &&
           std::abs(qAlpha(got) - qAlpha(want)) <= tolerance;
}

QString hex(QRgb pixel)
{
    return QString::number(pixel, 16).rightJustified(8, '0');
}

// `picture` blended over an opaque background.
QRgb over(QRgb picture, QRgb background)
{
    const int a = qAlpha(picture);
    auto mix = [a](int top, int bottom) { return (top * a + bottom * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(picture), qRed(background)), mix(qGreen(picture), qGreen(background)),
                mix(qBlue(picture), qBlue(background)));
}

// A 4 x 3 picture with twelve distinct pixels: a transparent one and a half transparent
// one at the top left, the rest opaque.
QImage fixture()
{
    static const QRgb pixels[12] = {qRgba(0, 0, 255, 0), qRgba(255, 0, 0, 128), qRgb(0, 255, 0),
                                    qRgb(0, 0, 255),     qRgb(255, 255, 255),   qRgb(0, 0, 0),
                                    qRgb(255, 255, 0),   qRgb(0, 255, 255),     qRgb(255, 0, 255),
                                    qRgb(128, 128, 128), qRgb(255, 128, 0),     qRgb(0, 0, 128)};
    QImage image(4, 3, QImage::Format_ARGB32);
    for (int i = 0; i < 12; i++)
        image.setPixel(i % 4, i / 4, pixels[i]);
    return image;
}

// Runs ImageMagick's convert; true when it succeeded.
bool magick(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start("convert", arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// The pixels of an image file as ImageMagick reads them (an independent reader).
QImage magickPixels(const QString &file)
{
    QByteArray size, raw;
    QProcess identify;
    identify.start("identify", {"-format", "%w %h", file});
    if (!identify.waitForFinished(30000) || identify.exitCode() != 0)
        return QImage();
    const QList<QByteArray> wh = identify.readAllStandardOutput().split(' ');
    if (wh.size() != 2 || !magick({file, "-depth", "8", "rgba:-"}, &raw))
        return QImage();
    const int width = wh[0].toInt(), height = wh[1].toInt();
    if (raw.size() != width * height * 4)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    for (int i = 0; i < width * height; i++) {
        const auto *p = reinterpret_cast<const unsigned char *>(raw.constData() + 4 * i);
        image.setPixel(i % width, i / width, qRgba(p[0], p[1], p[2], p[3]));
    }
    return image;
}

// Appends one PNG chunk with its length and checksum.
void chunk(QByteArray &png, const char *type, const QByteArray &data)
{
    const quint32 length = static_cast<quint32>(data.size());
    const char size[4] = {char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
    png.append(size, 4);
    QByteArray body = QByteArray(type, 4) + data;
    png.append(body);
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef *>(body.constData()), static_cast<uInt>(body.size()));
    const char sum[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    png.append(sum, 4);
}

QByteArray be32(quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}
} // namespace

class BitmapsTest : public QObject
{
    Q_OBJECT

  private slots:
    // The fixture in every format Qt reads, drawn by DRAW IMAGE into a view, a bitmap and
    // a canvas: each shows what the file holds, transparency blended over what is below.
    void drawImageInEveryFormat()
    {
        const struct {
            const char *format;
            bool byMagick; // written by ImageMagick (Qt has no writer for it)
            bool lossless; // the file keeps the fixture's colours
        } formats[] = {
            {"png", false, true},   {"bmp", false, true},  {"gif", true, true},
            {"jpeg", false, false}, {"tiff", false, true}, {"tga", false, true},
            {"ppm", false, true},   {"pgm", false, false}, {"pbm", false, false},
            {"xbm", false, false},  {"xpm", false, true},  {"webp", false, true},
            {"ico", false, true},   {"cur", false, true},  {"wbmp", false, false},
            {"mng", true, true},
        };
        QString body = "window open 0,0 to 199,99, \"W\", \"Images\"\n"
                       "draw set \"bgcolor\", 255, 255, 255, \"W\"\n"
                       "canvas 100,0 to 199,99, \"C\", \"W\"\n";
        const QImage source = fixture();
        QTemporaryDir dir;
        fixture().save(dir.filePath("fixture.png"));
        int slot = 0;
        for (const auto &f : formats) {
            const QString file = dir.filePath(QString("fixture.%1").arg(f.format));
            if (QByteArray(f.format) == "tga") {
                // Qt reads Targa files of version 2 with their rows from the top only, which
                // is what BITMAP SAVE writes (ImageMagick writes neither).
                QVERIFY(
                    platform::saveImage(source, file.toStdString(), platform::ImageFormat::tga));
            } else if (f.byMagick) {
                QVERIFY2(magick({dir.filePath("fixture.png"), file}), f.format);
            } else {
                QImageWriter writer(file, f.format);
                if (QByteArray(f.format) == "webp")
                    writer.setQuality(100); // lossless
                QVERIFY2(writer.write(source), f.format);
            }
            const int x = 5 * (slot % 8), y = 5 * (slot / 8);
            body += QString("bitmap 4, 3, \"B%1\"\nprint \"%1:\", draw image 0,0, \"%2\", \"B%1\"\n"
                            "print \"%1:\", draw image %3,%4, \"%2\", \"W\"\n"
                            "print \"%1:\", draw image %3,%4, \"%2\", \"C\"\n")
                        .arg(slot)
                        .arg(file)
                        .arg(x)
                        .arg(y);
            slot++;
        }
        Program run(program(body).toUtf8().constData());
        WAIT_FOR("ready");
        const QImage view = shown("W"), canvas = shown("C");
        slot = 0;
        for (const auto &f : formats) {
            const QString label = QString("%1:").arg(slot);
            QVERIFY2(Program::output().contains(label + "0\n"), f.format);
            QFile file(dir.filePath(QString("fixture.%1").arg(f.format)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QImageReader reader(&file);
            const QImage decoded = reader.read().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(decoded.size(), QSize(4, 3));
            const TovBitmap *bitmap = bitmapOf(run, qPrintable(QString("B%1").arg(slot)));
            QVERIFY(bitmap);
            const int x = 5 * (slot % 8), y = 5 * (slot / 8);
            for (int i = 0; i < 12; i++) {
                const int px = i % 4, py = i / 4;
                const QRgb d = decoded.pixel(px, py);
                if (f.lossless && qAlpha(source.pixel(px, py)) == 255)
                    QVERIFY2(d == source.pixel(px, py),
                             qPrintable(QString(f.format) + " " + hex(d)));
                const QRgb got = bitmap->pixels.pixel(px, py);
                const QString where = QString("%1 (%2,%3): got %4 file %5")
                                          .arg(f.format)
                                          .arg(px)
                                          .arg(py)
                                          .arg(hex(got))
                                          .arg(hex(d));
                if (qAlpha(d) == 0)
                    QVERIFY2(qAlpha(got) == 0, qPrintable(where));
                else
                    QVERIFY2(near(got, d, qAlpha(d) == 255 ? 0 : 3), qPrintable(where));
                const QRgb onWhite = over(d, qRgb(255, 255, 255));
                QVERIFY2(near(view.pixel(x + px, y + py), onWhite, 2), qPrintable(where + " view"));
                QVERIFY2(near(canvas.pixel(x + px, y + py), onWhite, 2),
                         qPrintable(where + " canvas"));
            }
            slot++;
        }
        closeWindow(run);
    }

    // The scaling rule of the rectangle forms, checked by the edges of the rectangle the
    // picture covers, in a bitmap (DRAW BITMAP) and in a view (DRAW IMAGE of the same
    // picture as a file).
    void scalingRule()
    {
        QImage red(200, 100, QImage::Format_ARGB32);
        red.fill(qRgb(255, 0, 0));
        QTemporaryDir dir;
        red.save(dir.filePath("red.png"));
        // x1, y1, x2, y2 and the covered pixels: left, top, right, bottom.
        const struct {
            double x1, y1, x2, y2;
            int left, top, right, bottom;
        } cases[] = {
            {10, 10, 110, -1, 10, 10, 110, 60}, // 10 + 100 / 199 * 99 = 59.75
            {10, 10, -1, 60, 10, 10, 111, 60},  // 10 + 50 / 99 * 199 = 110.5
            {30, 30, -1, -1, 0, 0, 199, 99},    // natural size at the origin, not at 30,30
            {5, 5, 24, 14, 5, 5, 24, 14},       // both corners inclusive
            {-1, -1, 9, 9, 0, 0, 9, 9},         // -1 in x1 and y1 is no special value
            {50, 20, -1.5, 30, 0, 20, 50, 30},  // nor is -1.5 in x2: the corners are swapped
        };
        QString body = "window open 0,0 to 299,199, \"W\", \"Scaling\"\n"
                       "draw set \"bgcolor\", 255, 255, 255, \"W\"\n"
                       "bitmap 200, 100, \"red\"\n"
                       "draw set \"highcolor\", 255, 0, 0, \"red\"\n"
                       "draw rect 0,0 to 199,99, \"red\"\n";
        int n = 0;
        for (const auto &c : cases) {
            body += QString("view 0,0 to 299,199, \"V%1\", \"W\"\n"
                            "draw set \"bgcolor\", 255, 255, 255, \"V%1\"\n"
                            "print draw image %2,%3 to %4,%5, \"%6\", \"V%1\"\n"
                            "bitmap 300, 200, \"B%1\"\n"
                            "draw bitmap %2,%3 to %4,%5, \"red\", \"alpha\", \"B%1\"\n")
                        .arg(n)
                        .arg(c.x1)
                        .arg(c.y1)
                        .arg(c.x2)
                        .arg(c.y2)
                        .arg(dir.filePath("red.png"));
            n++;
        }
        Program run(program(body).toUtf8().constData());
        WAIT_FOR("ready");
        n = 0;
        for (const auto &c : cases) {
            const QImage view = shown(qPrintable(QString("V%1").arg(n)));
            const QImage bitmap = bitmapOf(run, qPrintable(QString("B%1").arg(n)))->pixels;
            auto check = [&](const QImage &image, bool inBitmap) {
                auto painted = [&](int x, int y) {
                    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
                        return false;
                    const QRgb p = image.pixel(x, y);
                    return inBitmap ? qAlpha(p) == 255 && qRed(p) == 255 : p == qRgb(255, 0, 0);
                };
                const QString what = QString("case %1 %2").arg(n).arg(inBitmap ? "bitmap" : "view");
                QVERIFY2(painted(c.left, c.top) && painted(c.right, c.bottom), qPrintable(what));
                QVERIFY2(!painted(c.left - 1, c.top) && !painted(c.left, c.top - 1),
                         qPrintable(what));
                QVERIFY2(!painted(c.right + 1, c.bottom) && !painted(c.right, c.bottom + 1),
                         qPrintable(what));
            };
            check(bitmap, true);
            check(view, false);
            n++;
        }
        closeWindow(run);
    }

    // The six save formats, read back by Qt and by ImageMagick: lossless ones pixel by
    // pixel (a transparent pixel's colour is not kept by every format, its alpha is),
    // formats without alpha with each pixel's colour, JPEG within a tolerance. The bitmap
    // stays usable after saving.
    void saveRoundTrips()
    {
        QTemporaryDir dir;
        Program run(inFolder(dir, program(R"(
bitmap 64, 48, "B"
draw set "highcolor", 200, 30, 40, "B"
draw rect 0,0 to 31,23, "B"
draw set "highcolor", 20, 160, 90, "B"
draw rect 32,0 to 63,23, "B"
draw set "highcolor", 10, 20, 230, "B"
draw rect 0,24 to 31,47, "B"
draw set "alpha", 128
draw set "highcolor", 250, 250, 10, "B"
draw rect 40,30 to 55,41, "B"
draw set "alpha", 255
for i = 0 to 5
  read format$
  print format$, ":", bitmap save "B", "@/saved." + format$, format$
next i
draw set "highcolor", 0, 0, 0, "B"
draw dot 0, 0, "B"
print "again:", bitmap save "B", "@/again.png", "PNG"
data "png", "jpg", "tga", "tiff", "ppm", "bmp"
)",
                                          false))
                        .toUtf8()
                        .constData());
        WAIT_END(run);
        const QImage original = bitmapOf(run, "B")->pixels;
        QVERIFY(original.pixel(60, 40) == qRgba(255, 255, 255, 0)); // untouched: transparent white
        const struct {
            const char *format;
            bool alpha;
            int tolerance;
        } formats[] = {{"png", true, 0},  {"jpg", false, 12}, {"tga", true, 0},
                       {"tiff", true, 1}, {"ppm", false, 0},  {"bmp", false, 0}};
        for (const auto &f : formats) {
            QVERIFY2(Program::output().contains(QString("%1:0\n").arg(f.format)), f.format);
            const QString file = dir.filePath(QString("saved.%1").arg(f.format));
            const QImage byQt = QImage(file).convertToFormat(QImage::Format_ARGB32);
            const QImage byMagick = magickPixels(file);
            for (const QImage &back : {byQt, byMagick}) {
                QCOMPARE(back.size(), original.size());
                // JPEG is compared in the middle of the areas of one colour.
                const QRect middles[] = {QRect(8, 6, 16, 12), QRect(36, 4, 24, 4),
                                         QRect(8, 30, 16, 12), QRect(44, 33, 8, 6)};
                for (int y = 0; y < 48; y++)
                    for (int x = 0; x < 64; x++) {
                        const bool middle =
                            std::any_of(std::begin(middles), std::end(middles),
                                        [&](const QRect &r) { return r.contains(x, y); });
                        if (f.tolerance > 2 && !middle)
                            continue;
                        // The dot at 0,0 came after the saves.
                        QRgb want = x == 0 && y == 0 ? qRgb(200, 30, 40) : original.pixel(x, y);
                        if (!f.alpha)
                            want = qRgb(qRed(want), qGreen(want), qBlue(want));
                        const QRgb got = back.pixel(x, y);
                        const QString where = QString("%1 %2,%3: %4 not %5")
                                                  .arg(f.format)
                                                  .arg(x)
                                                  .arg(y)
                                                  .arg(hex(got))
                                                  .arg(hex(want));
                        if (qAlpha(want) == 0)
                            QVERIFY2(qAlpha(got) == 0, qPrintable(where));
                        else
                            QVERIFY2(near(got, want, f.tolerance), qPrintable(where));
                    }
            }
        }
        QVERIFY(Program::output().contains("again:0\n"));
        QCOMPARE(QImage(dir.filePath("again.png")).pixel(0, 0), qRgb(0, 0, 0));
    }

    // A failed save leaves the file as it was: an empty bitmap (nothing to encode) over a
    // good file, a directory, a missing folder, a full disk, a place nobody may write (not
    // even root). A saved file replaces the old one through a symbolic link, keeps its
    // permissions and leaves no temporary file; a device is written as it is.
    void saveFailures()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("folder");
        writeFile(dir.filePath("good.png"), "old contents");
        writeFile(dir.filePath("kept.png"), "old contents");
        QFile::link(dir.filePath("good.png"), dir.filePath("link.png"));
        ::chmod(qPrintable(dir.filePath("good.png")), 0640);
        Program run(inFolder(dir, program(R"(
bitmap 0, 0, "empty"
bitmap 8, 8, "B"
print "empty:", bitmap save "empty", "@/kept.png", "png"
print "folder:", bitmap save "B", "@/folder", "png"
print "missing:", bitmap save "B", "@/no/such/folder/x.png", "png"
print "full:", bitmap save "B", "/dev/full", "png"
print "null:", bitmap save "B", "/dev/null", "bmp"
print "blank:", bitmap save "B", "", "png"
print "link:", bitmap save "B", "@/link.png", "png"
print "proc:", bitmap save "B", "/proc/version", "tiff"
print "procnew:", bitmap save "B", "/proc/tov.png", "tga"
)",
                                          false))
                        .toUtf8()
                        .constData());
        WAIT_END(run);
        const QString out = Program::output();
        for (const char *line : {"empty:1\n", "folder:1\n", "missing:1\n", "full:1\n", "null:0\n",
                                 "blank:1\n", "link:0\n", "proc:1\n", "procnew:1\n"})
            QVERIFY2(out.contains(line), line);
        QFile kept(dir.filePath("kept.png"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old contents"));
        QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
        QVERIFY(QFileInfo(dir.filePath("link.png")).isSymLink());
        QCOMPARE(QImage(dir.filePath("good.png")).size(), QSize(8, 8));
        struct stat seen {
        };
        QCOMPARE(::stat(qPrintable(dir.filePath("good.png")), &seen), 0);
        QCOMPARE(seen.st_mode & 0777, 0640u);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files, QStringList({"good.png", "kept.png", "link.png"}));
        QVERIFY(!QFileInfo("/dev/full").isFile());
    }

    // Cut-outs: the frame (0,0) to (x2-x1, y2-y1) with ceil(x2-x1) by ceil(y2-y1) pixels
    // copied byte for byte, up to the last pixel of the source; from a canvas too.
    void cutOuts()
    {
        Program run(program(R"(
window open 0,0 to 99,99, "W", "Cut"
bitmap 10, 10, "S"
for y = 0 to 9
  for x = 0 to 9
    draw set "highcolor", x * 20, y * 20, 7, "S"
    draw dot x, y, "S"
  next x
next y
bitmap get 0,0 to 5,5, "five", "S"
bitmap get 0,0 to 9,9, "all", "S"
bitmap get 9,9 to 9,9, "corner", "S"
bitmap get 3,4 to 8.5,6, "half", "S"
bitmap get 5,5 to 2,2, "reversed", "S"
canvas 10,10 to 59,39, "C", "W"
draw set "highcolor", 0, 0, 255, "C"
draw rect 10,10 to 19,19, "C"
bitmap get 5,5 to 49,29, "fromcanvas", "C"
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        auto pixel = [](int x, int y) { return qRgba(x * 20, y * 20, 7, 255); };
        const QImage five = bitmapOf(run, "five")->pixels;
        QCOMPARE(five.size(), QSize(6, 6));
        QCOMPARE(five.pixel(4, 4), pixel(4, 4));
        QCOMPARE(five.pixel(5, 4), qRgba(255, 255, 255, 0)); // the last column stays
        QCOMPARE(five.pixel(4, 5), qRgba(255, 255, 255, 0)); // and the last row
        const QImage all = bitmapOf(run, "all")->pixels;
        QCOMPARE(all.size(), QSize(10, 10));
        QCOMPARE(all.pixel(8, 8), pixel(8, 8));
        QCOMPARE(bitmapOf(run, "corner")->pixels.size(), QSize(1, 1));
        QCOMPARE(bitmapOf(run, "corner")->pixels.pixel(0, 0), qRgba(255, 255, 255, 0));
        const QImage half = bitmapOf(run, "half")->pixels;
        QCOMPARE(half.size(), QSize(6, 3));
        QCOMPARE(half.pixel(5, 1), pixel(8, 5)); // ceil(5.5) = 6 columns from x 3
        QVERIFY(bitmapOf(run, "reversed")->pixels.isNull());
        const QImage fromCanvas = bitmapOf(run, "fromcanvas")->pixels;
        QCOMPARE(fromCanvas.size(), QSize(45, 25));
        QCOMPARE(fromCanvas.pixel(5, 5), qRgb(0, 0, 255));
        QCOMPARE(fromCanvas.pixel(4, 4), qRgb(255, 255, 255));
        closeWindow(run);
    }

    // DRAW BITMAP into a view keeps its own copy: later drawing into the source and BITMAP
    // REMOVE change nothing the view shows, even after a repaint. Into a view "copy" and
    // "alpha" both blend; into a bitmap "copy" puts the bytes in place.
    void drawBitmapCopies()
    {
        Program run(program(R"(
window open 0,0 to 99,99, "W", "Copies"
draw set "bgcolor", 255, 255, 255, "W"
bitmap 10, 10, "S"
draw set "alpha", 128
draw set "highcolor", 0, 0, 255, "S"
draw rect 0,0 to 9,9, "S"
draw set "alpha", 255
draw bitmap 0,0, "S", "copy", "W"
draw bitmap 20,0, "S", "Alpha", "W"
draw bitmap 40,0 to 59,19, "S", "COPY", "W"
bitmap 10, 10, "T"
draw set "highcolor", 255, 0, 0, "T"
draw rect 0,0 to 9,9, "T"
draw bitmap 0,0, "S", "copy", "T"
bitmap 10, 10, "U"
draw set "highcolor", 255, 0, 0, "U"
draw rect 0,0 to 9,9, "U"
draw bitmap 0,0, "S", "alpha", "U"
draw set "highcolor", 0, 255, 0, "S"
draw rect 0,0 to 9,9, "S"
draw bitmap 0,0, "S", "alpha", "S"
bitmap remove "S"
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        Program::widget("W")->repaint();
        const QImage view = shown("W");
        const QRgb blended = over(qRgba(0, 0, 255, 128), qRgb(255, 255, 255));
        for (const QPoint p : {QPoint(5, 5), QPoint(25, 5), QPoint(55, 15)})
            QVERIFY2(near(view.pixel(p), blended, 2), qPrintable(hex(view.pixel(p))));
        QVERIFY(near(bitmapOf(run, "T")->pixels.pixel(5, 5), qRgba(0, 0, 255, 128), 1));
        QVERIFY(near(bitmapOf(run, "U")->pixels.pixel(5, 5), qRgba(127, 0, 128, 255), 2));
        QVERIFY(!bitmapOf(run, "S"));
        closeWindow(run);
    }

    // The drawing commands paint the same pixels in a view, a bitmap and a canvas: shapes,
    // patterns, alpha, pen colours and text.
    void drawingAlike()
    {
        const char *drawing = R"(
draw set "highcolor", 200, 0, 0, T$
draw rect 5,5 to 24,24, T$
draw set 1, "HighSolidFill"
draw circle 50, 15, 10, T$
draw set 0, "CheckeredFill"
draw set "lowcolor", 255, 255, 0, T$
draw rect 70,5 to 89,24, T$
draw set 0, "HighSolidFill"
draw set "alpha", 100
draw set "highcolor", 0, 0, 255, T$
draw ellipse 20, 45, 15, 8, T$
draw set "alpha", 255
draw set "highcolor", 0, 100, 0, T$
draw line 40, 35 to 90, 55, T$
draw curve 5,70, 30,50, 60,90, 95,70, T$
draw set "DejaVu Sans, Bold, 14", T$
draw text 10, 95, "Tov", T$
)";
        QString body = "window open 0,0 to 299,99, \"W\", \"Alike\"\n"
                       "view 0,0 to 99,99, \"V\", \"W\"\n"
                       "draw set \"bgcolor\", 255, 255, 255, \"V\"\n"
                       "canvas 100,0 to 199,99, \"C\", \"W\"\n"
                       "bitmap 100, 100, \"B\"\n"
                       "draw set \"highcolor\", 255, 255, 255, \"B\"\n"
                       "draw rect 0,0 to 99,99, \"B\"\n";
        for (const char *target : {"V", "C", "B"})
            body += QString("T$ = \"%1\"\n").arg(target) + drawing;
        body += "print \"width \", draw get(\"text-width\", \"Tov\", \"C\") = draw "
                "get(\"text-width\", \"Tov\", \"V\")\n";
        Program run(program(body).toUtf8().constData());
        WAIT_FOR("ready");
        QVERIFY(Program::output().contains("width 1\n"));
        const QImage view = shown("V"), canvas = shown("C");
        const QImage bitmap = bitmapOf(run, "B")->pixels;
        int differing = 0;
        for (int y = 0; y < 100; y++)
            for (int x = 0; x < 100; x++)
                if (!near(view.pixel(x, y), canvas.pixel(x, y), 3) ||
                    !near(view.pixel(x, y), bitmap.pixel(x, y) | 0xff000000u, 3))
                    differing++;
        QVERIFY2(differing == 0, qPrintable(QString("%1 pixels differ").arg(differing)));
        QCOMPARE(view.pixel(15, 15), qRgb(200, 0, 0));
        QVERIFY(view.pixel(70, 5) != view.pixel(71, 5)); // the pattern
        closeWindow(run);
    }

    // Icons of the real icon theme: a folder, a text file, a MIME type at both sizes, a
    // file by size; what has no icon stays transparent white.
    void icons()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("notes.txt"), "some text\n");
        Program run(inFolder(dir, program(R"(
bitmap get "folder", "Path", "/usr"
bitmap get "text", "path", "@/notes.txt"
bitmap get "type", "Mime", "image/png"
bitmap get "type32", "mime32", "text/html"
bitmap get 48, "big", "/usr"
bitmap get "none", "Path", "/no/such/file"
bitmap get "bogus", "Mime", "no/such-type"
)",
                                          false))
                        .toUtf8()
                        .constData());
        WAIT_END(run);
        QCOMPARE(run.exitCode(), 0);
        auto opaque = [&](const char *name) {
            int count = 0;
            const QImage &pixels = bitmapOf(run, name)->pixels;
            for (int y = 0; y < pixels.height(); y++)
                for (int x = 0; x < pixels.width(); x++)
                    count += qAlpha(pixels.pixel(x, y)) > 0;
            return count;
        };
        const struct {
            const char *name;
            int size;
            bool drawn;
        } expected[] = {{"folder", 32, true}, {"text", 32, true}, {"type", 16, true},
                        {"type32", 32, true}, {"big", 48, true},  {"none", 32, false},
                        {"bogus", 16, false}};
        for (const auto &e : expected) {
            QCOMPARE(bitmapOf(run, e.name)->pixels.size(), QSize(e.size, e.size));
            QVERIFY2((opaque(e.name) > e.size * e.size / 8) == e.drawn, e.name);
        }
        QCOMPARE(bitmapOf(run, "none")->pixels.pixel(3, 3), qRgba(255, 255, 255, 0));
    }

    // A canvas follows the window's layout, answers the mouse and DRAW GET, is shown anew
    // once a frame however many drawing commands come, and goes with its view.
    void canvasLife()
    {
        Program run((program(R"(
window open 0,0 to 199,149, "W", "Canvas"
canvas 10,10 to 109,59, "C", "W"
layout "all", "W"
canvas 10,70 to 109,119, "F", "W"
bitmap 8, 8, "dot"
print "made"
wait 0.2
for i = 1 to 2000
  draw bitmap mod(i, 90), 10, "dot", "alpha", "C"
next i
)") + QString(R"(
print mouse message$("C")
print "height ", draw get("max-text-height", "F") > 0
view 150,0 to 199,49, "V", "W"
canvas 0,0 to 9,9, "inner", "V"
view remove "V"
draw rect 0,0 to 5,5, "inner"
)"))
                        .toUtf8()
                        .constData());
        WAIT_FOR("made");
        QWidget *canvas = Program::widget("C");
        QVERIFY(canvas);
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        canvas->installEventFilter(&counter);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(runUntil([] { return Program::output().contains("ready"); }));
        // 2,000 commands: one repaint a frame (16 ms), not one a command.
        const qint64 frames = clock.elapsed() / 16 + 2;
        QVERIFY2(
            counter.paints <= frames,
            qPrintable(QString("%1 paints in %2 ms").arg(counter.paints).arg(clock.elapsed())));
        QCOMPARE(canvas->geometry(), QRect(10, 10, 100, 50));
        canvas->window()->resize(300, 250);
        QTRY_COMPARE(canvas->geometry(), QRect(110, 110, 100, 50)); // standard: right, bottom
        QTRY_COMPARE(Program::widget("F")->geometry(), QRect(10, 70, 200, 150)); // "all"
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(20, 30));
        canvas->window()->close();
        WAIT_END(run);
        QVERIFY2(Program::output().contains("20:30:1:0:0\nheight 1\n"),
                 qPrintable(Program::output()));
        QCOMPARE(run.exitCode(), -1); // "inner" went with its view
    }

    // Hostile and broken picture files give result 3 and allocate nothing like the size
    // they claim; bitmaps of no size are empty and take every command.
    void badInput()
    {
        QTemporaryDir dir;
        QImage good(20, 20, QImage::Format_ARGB32);
        good.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        good.save(&buffer, "png");
        writeFile(dir.filePath("fine.png"), png);
        writeFile(dir.filePath("truncated.png"), png.left(png.size() / 2));
        QByteArray corrupt = png;
        for (int i = 40; i < corrupt.size(); i += 3)
            corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
        writeFile(dir.filePath("corrupt.png"), corrupt);
        // A PNG that claims 100,000 x 100,000 pixels with a few bytes of data.
        QByteArray huge("\x89PNG\r\n\x1a\n", 8);
        chunk(huge, "IHDR", be32(100000) + be32(100000) + QByteArray("\x08\x06\x00\x00\x00", 5));
        chunk(huge, "IDAT", QByteArray::fromHex("789c030000000001"));
        chunk(huge, "IEND", QByteArray());
        writeFile(dir.filePath("huge.png"), huge);
        // A TIFF of 30,000 x 30,000 pixels whose one strip is a deflate stream of zeros.
        QByteArray zeros(4 << 20, '\0');
        QByteArray packed = qCompress(zeros).mid(4);
        QByteArray tiff("II*\0", 4);
        auto le16 = [](int v) {
            const char bytes[2] = {char(v & 0xff), char(v >> 8)};
            return QByteArray(bytes, 2);
        };
        auto le32 = [](quint32 v) {
            const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
            return QByteArray(bytes, 4);
        };
        const int entries = 9;
        const quint32 dataAt = 8 + 2 + entries * 12 + 4;
        tiff += le32(8) + le16(entries);
        auto entry = [&](int tag, int type, quint32 value) {
            tiff += le16(tag) + le16(type) + le32(1) + le32(value);
        };
        entry(256, 4, 30000);                               // width
        entry(257, 4, 30000);                               // height
        entry(258, 3, 8);                                   // bits per sample
        entry(259, 3, 8);                                   // deflate
        entry(262, 3, 1);                                   // grey, black is zero
        entry(273, 4, dataAt);                              // strip offset
        entry(277, 3, 1);                                   // samples per pixel
        entry(278, 4, 30000);                               // rows per strip
        entry(279, 4, static_cast<quint32>(packed.size())); // strip bytes
        tiff += le32(0) + packed;
        writeFile(dir.filePath("bomb.tif"), tiff);
        writeFile(dir.filePath("empty.png"), QByteArray());
        Program run(inFolder(dir, program(R"(
window open 0,0 to 99,99, "W", "Bad"
for i = 1 to 5
  read file$
  print file$, ":", draw image 0,0, file$, "W"
next i
data "@/truncated.png", "@/corrupt.png", "@/huge.png", "@/bomb.tif", "@/empty.png"
print "nofile:", draw image 0,0 to 10,10, "", "nothing"
nan = sqrt(-1)
bitmap 0, 5, "zero"
bitmap -3, -3, "negative"
bitmap nan, nan, "nan"
for i = 1 to 3
  read b$
  draw rect 0,0 to 9,9, b$
  draw bitmap 0,0, b$, "copy", b$
  r = draw image 0,0, "@/huge.png", b$
  print b$, ":", bitmap save b$, "@/" + b$ + ".png", "png"
next i
data "zero", "negative", "nan"
screenshot 10,10 to 5,5, "noshot"
screenshot nan,nan to nan,nan, "nanshot"
canvas 0,0 to nan,nan, "nancanvas", "W"
draw bitmap nan, nan to nan, nan, "zero", "alpha", "nancanvas"
r = draw image 1e300, -1e300 to nan, -1, "@/fine.png", "W"
print "survived"
)"))
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        const QString out = Program::output();
        // Qt's warning of a refused size may come between the label and the result.
        for (const char *line :
             {"truncated.png:", "corrupt.png:", "huge.png:", "bomb.tif:", "empty.png:"})
            QVERIFY2(out.contains(QRegularExpression(QString(line) + "(QWARN[^\n]*\n)?3\n")), line);
        for (const char *line : {"nofile:1\n", "zero:1\n", "negative:1\n", "nan:1\n", "survived\n"})
            QVERIFY2(out.contains(line), line);
        for (const char *name : {"zero", "negative", "nan", "noshot", "nanshot"})
            QVERIFY2(bitmapOf(run, name)->pixels.isNull(), name);
        closeWindow(run);
    }

    // SCREENSHOT under the offscreen platform reads the windows' pixels; the bitmap is
    // trunc(x2-x1) x trunc(y2-y1) pixels; what lies past the screen stays transparent white.
    void screenshotOffscreen()
    {
        Program run(program(R"(
window open 0,0 to 199,99, "W", "Shot"
draw set "bgcolor", 0, 200, 100, "W"
wait 0.3
screenshot 10,10 to 60,30, "S"
screenshot -10,-10 to 10,10, "edge"
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("ready");
        const QImage shot = bitmapOf(run, "S")->pixels;
        QCOMPARE(shot.size(), QSize(50, 20));
        const QImage edge = bitmapOf(run, "edge")->pixels;
        QCOMPARE(edge.size(), QSize(20, 20));
        QCOMPARE(edge.pixel(5, 5), qRgba(255, 255, 255, 0));
        if (!QGuiApplication::primaryScreen()->grabWindow(0).isNull()) {
            QVERIFY(near(shot.pixel(25, 10), qRgb(0, 200, 100), 2));
            QVERIFY(near(edge.pixel(15, 15), qRgb(0, 200, 100), 2));
        }
        closeWindow(run);
    }

    // A real X display: the screenshot of a window of known colour has that colour.
    void xvfbScreenshot()
    {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs the xcb platform (run under Xvfb)");
        Program run(program(R"(
window open 100,100 to 299,199, "W", "Known"
draw set "bgcolor", 30, 60, 200, "W"
print "shown"
k$ = ""
while (k$ = "")
  k$ = message$
  if (instr(k$, "_Activated") = 0) k$ = ""
wend
wait 0.5
screenshot 0,0 to 400,300, "S"
)")
                        .toUtf8()
                        .constData());
        WAIT_FOR("shown");
        QWidget *window = Program::window("Known");
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        WAIT_FOR("ready");
        const QImage shot = bitmapOf(run, "S")->pixels;
        QCOMPARE(shot.size(), QSize(400, 300));
        const QPoint centre = window->geometry().center();
        QVERIFY2(near(shot.pixel(centre), qRgb(30, 60, 200), 2),
                 qPrintable(hex(shot.pixel(centre))));
        closeWindow(run);
    }
};

TOV_GUI_TEST_MAIN(BitmapsTest)

#include "bitmaps_test.moc"
