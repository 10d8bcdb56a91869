// Benchmarks of bitmaps and canvases (not tests): the sprite loop (200 DRAW BITMAP of a
// 32 x 32 bitmap into a 640 x 480 canvas per frame) with the canvas's repaints meanwhile,
// BITMAP SAVE of a 1920 x 1080 bitmap as PNG, a 1000 x 1000 cut-out, and the memory of
// 1,000 bitmaps of 64 x 64 before and after BITMAP REMOVE.
// Run: QT_QPA_PLATFORM=offscreen bitmap_bench   (or under xvfb-run with QT_QPA_PLATFORM=xcb)
#include <QApplication>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "gui/TovBitmap.h"
#include "gui/TovGui.h"
#include "gui/TovInterface.h"
#include "gui/ti.h"
#include "platform/Bridge.h"
#include "tests/gui/bench_runner.h"

namespace
{
using clock_type = std::chrono::steady_clock;

// Keeps the fraction that a cast to whole milliseconds would drop: 1500 microseconds give 1.5.
double millis(clock_type::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The resident memory of the process in MB.
double residentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // For a line such as "VmRSS:   20480 kB", substr(6) drops the label, stod skips the blanks and
    // stops at the unit, and 20480 / 1024 gives 20.
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    // Reached when the file cannot be opened or has no such line.
    return 0;
}

// An event filter that counts the paint events of the objects it is installed on. The count is a
// plain int without a lock, so it is both raised and read on the GUI thread.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        // False passes the event on, so the canvas still paints itself.
        return false;
    }
};

void sprites(TovInterface *app)
{
    ti_Bitmap(32, 32, "sprite", app);
    ti_DrawSetRGB("highcolor", 250, 120, 0, "sprite", app);
    ti_DrawCircle(16, 16, 15, "sprite", app);
    // The counter lives on the GUI thread, which delivers the canvas's events.
    PaintCounter *counter = nullptr;
    // The lambda fills a local variable by reference, so this relies on platform::call returning
    // after the lambda has run.
    platform::call([&] {
        counter = new PaintCounter;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (QWidget *canvas = top->findChild<QWidget *>("C"))
                canvas->installEventFilter(counter);
    });
    constexpr int FRAMES = 300, SPRITES = 200;
    const auto start = clock_type::now();
    // The remainders keep each 32 x 32 sprite wholly inside the canvas: 640 - 32 = 608 and 480 -
    // 32 = 448. Sprite 20 of frame 10 lands at x = 770 % 608 = 162, y = 1080 % 448 = 184.
    for (int frame = 0; frame < FRAMES; frame++)
        for (int i = 0; i < SPRITES; i++)
            ti_BitmapDraw((i * 37 + frame * 3) % 608, (i * 53 + frame * 2) % 448, "sprite", "alpha",
                          "C", app);
    // Taken before the pause below, which gives outstanding repaints time to be counted without
    // lengthening the measured time.
    const double elapsed = millis(clock_type::now() - start);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int paints = 0;
    platform::call([&] { paints = counter->paints; });
    std::printf(
        "sprite loop: %d frames of %d DRAW BITMAP 32x32 into a 640x480 canvas in %.0f ms: "
        "%.0f frames/s (%.1f us a statement); %d canvas repaints meanwhile (%.0f a second)\n",
        FRAMES, SPRITES, elapsed, FRAMES * 1000 / elapsed, elapsed * 1000 / (FRAMES * SPRITES),
        paints, paints * 1000 / elapsed);
    // Deleted on the thread it lives on; destroying a QObject also takes it off the canvas as an
    // event filter.
    platform::call([&] { delete counter; });
}

// Best of five saves of a drawn picture, a smooth one with blended shapes and one of noise
// (PNG's worst case).
void save(TovInterface *app, const QString &folder)
{
    ti_Bitmap(1920, 1080, "big", app);
    for (int i = 0; i < 60; i++) {
        ti_DrawSetRGB("highcolor", (i * 40) % 256, (i * 90) % 256, (i * 20) % 256, "big", app);
        ti_DrawCircle(100 + i * 30, 100 + (i * 97) % 880, 40 + i % 50, "big", app);
        ti_DrawRect(i * 31, 900, i * 31 + 25, 1070, "big", app);
    }
    ti_DrawText(500, 500, "A chart saved as PNG", "big", app);
    const std::string file = (folder + "/big.png").toStdString();
    // Every call overwrites the same file, so a picture's size has to be read before the next
    // picture is saved. The minimum is the run least disturbed by other load.
    auto best = [&] {
        double fastest = 1e9;
        for (int i = 0; i < 5; i++) {
            const auto start = clock_type::now();
            if (ti_BitmapSave("big", file.c_str(), "png", app) != 0)
                std::printf("save failed\n");
            fastest = std::min(fastest, millis(clock_type::now() - start));
        }
        return fastest;
    };
    const double drawn = best();
    const qint64 drawnSize = QFile(QString::fromStdString(file)).size();
    // Paints straight into the bitmap's pixels on the GUI thread, covering the drawn picture
    // without going through the `ti_` functions.
    platform::call([&] {
        QImage *found = nullptr;
        for (const std::unique_ptr<TovBitmap> &bitmap : app->gui->bitmapList)
            if (bitmap->name == "big")
                found = &bitmap->pixels;
        QPainter painter(found);
        QLinearGradient gradient(0, 0, 1920, 1080);
        gradient.setColorAt(0, Qt::red);
        gradient.setColorAt(0.5, Qt::yellow);
        gradient.setColorAt(1, Qt::blue);
        painter.fillRect(found->rect(), gradient);
        painter.setRenderHint(QPainter::Antialiasing);
        // A fixed seed repeats the same number sequence in every run, which keeps times and file
        // sizes comparable.
        std::mt19937 random(7);
        for (int i = 0; i < 300; i++) {
            painter.setBrush(QColor(random() % 256, random() % 256, random() % 256, 128));
            painter.drawEllipse(random() % 1920, random() % 1080, 100, 80);
        }
    });
    const double photo = best();
    const qint64 photoSize = QFile(QString::fromStdString(file)).size();
    platform::call([&] {
        std::mt19937 random(42);
        QImage *found = nullptr;
        for (const std::unique_ptr<TovBitmap> &bitmap : app->gui->bitmapList)
            if (bitmap->name == "big")
                found = &bitmap->pixels;
        QImage &pixels = *found;
        for (int y = 0; y < pixels.height(); y++) {
            // Viewing a row as QRgb requires a format of 32 bits per pixel.
            auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y));
            // The mask sets alpha to 255 and leaves the 24 colour bits random.
            for (int x = 0; x < pixels.width(); x++)
                line[x] = random() | 0xff000000u;
        }
    });
    const double noise = best();
    std::printf("BITMAP SAVE 1920x1080 as PNG (best of 5): drawn picture %.1f ms (%lld KB), smooth "
                "picture with blended shapes %.1f ms (%lld KB), random noise %.1f ms (%lld KB)\n",
                drawn, drawnSize / 1024, photo, photoSize / 1024, noise,
                QFile(QString::fromStdString(file)).size() / 1024);
}

// Cuts from the bitmap "big", so save() must have run before.
void cutOut(TovInterface *app)
{
    double fastest = 1e9;
    for (int i = 0; i < 20; i++) {
        const auto start = clock_type::now();
        ti_BitmapGet(100, 50, 1100, 1050, "cut", "big", app);
        // The clock is read before the removal, which frees the name for the next round and stays
        // out of the result.
        fastest = std::min(fastest, millis(clock_type::now() - start));
        ti_BitmapRemove("cut", app);
    }
    std::printf(
        "BITMAP GET cut-out of 1000x1000 pixels: %.2f ms (best of 20, round trip included)\n",
        fastest);
}

// At 4 bytes a pixel, the pixels alone come to 1000 * 64 * 64 * 4 bytes, about 15.6 MB, a
// yardstick for the growth printed.
void memory(TovInterface *app)
{
    const double before = residentMB();
    char name[16];
    for (int i = 0; i < 1000; i++) {
        std::snprintf(name, sizeof name, "b%d", i);
        ti_Bitmap(64, 64, name, app);
    }
    const double with = residentMB();
    for (int i = 0; i < 1000; i++) {
        std::snprintf(name, sizeof name, "b%d", i);
        ti_BitmapRemove(name, app);
    }
    const double after = residentMB();
    std::printf("1,000 bitmaps of 64x64: resident memory %.1f MB before, +%.1f MB with them, "
                "+%.1f MB after BITMAP REMOVE of all\n",
                before, with - before, after - before);
}

void measure(TovInterface *app, QString folder)
{
    // The BASIC program opens its window on another thread, so this polls until "W" exists.
    while (!ti_WindowGet("W", "exists", app))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Runs first, before the larger bitmaps of the other benchmarks can leave freed memory that
    // would hide the growth.
    memory(app);
    sprites(app);
    save(app, folder);
    cutOut(app);
    // Without this the BASIC loop would keep waiting for its quit message, and runBench would not
    // see the interpreter finish.
    closeBenchWindow();
}
} // namespace

int main(int argc, char **argv)
{
    // The corners are inclusive: 10 to 649 and 10 to 489 make the 640 x 480 canvas that sprites()
    // counts on.
    return runBench(argc, argv,
                    "window open 0,0 to 659,499, \"W\", \"Bench\"\n"
                    "canvas 10,10 to 649,489, \"C\", \"W\"\n"
                    "repeat\n  m$ = message$\nuntil (instr(m$, \"W:_QuitRequested|\") > 0)\n",
                    measure);
}
