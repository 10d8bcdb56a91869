// GUI tests of printing and the clipboard: views printed to real PDF files, read back with
// pdftotext (their texts) and pdftoppm (their pixels and pages); the print dialog of
// PRINTER SETUP and PRINTER answered from timers; and, under Xvfb, the clipboard shared
// with another X client (xclip).
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "tests/gui/harness.h"

namespace
{
constexpr int TIMEOUT_MS = 20000;

#define WAIT_FOR(text)                                                                             \
    QTRY_VERIFY2_WITH_TIMEOUT(Program::output().contains(text), qPrintable(Program::output()),     \
                              TIMEOUT_MS)
#define WAIT_END(program) QTRY_VERIFY_WITH_TIMEOUT((program).finished(), TIMEOUT_MS)

// Calls `step` every 20 ms from the event loop (also inside modal loops) until it returns
// true.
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

// Runs a tool to its end; its standard output, or a null array when it failed. The event
// loop keeps running meanwhile: the tool may ask this process for the clipboard.
QByteArray run(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    process.closeWriteChannel();
    QElapsedTimer waited;
    waited.start();
    while (!process.waitForFinished(10) && waited.elapsed() < TIMEOUT_MS)
        QCoreApplication::processEvents();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return QByteArray();
    }
    if (process.exitCode() != 0)
        return QByteArray();
    return process.readAllStandardOutput();
}

// The pages of a PDF rendered at 72 dots per inch (one pixel a point).
QList<QImage> pages(const QString &pdf)
{
    QTemporaryDir out;
    run("pdftoppm", {"-r", "72", "-png", pdf, out.filePath("page")});
    QList<QImage> images;
    QStringList names = QDir(out.path()).entryList({"page*.png"}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        images << QImage(out.filePath(name)).convertToFormat(QImage::Format_RGB32);
    return images;
}

bool near(QColor colour, int r, int g, int b)
{
    return std::abs(colour.red() - r) <= 16 && std::abs(colour.green() - g) <= 16 &&
           std::abs(colour.blue() - b) <= 16;
}

// A settings file for PDF output: paper in millimetres, margins of 0.
QByteArray pdfSettings(const QString &output, const QString &paper, const QString &pages = "0 0")
{
    return QString("tov print settings 1\noutput=%1\npaper=Custom\npaper-size=%2\n"
                   "orientation=portrait\nmargins=0 0 0 0\npages=%3\n")
        .arg(output, paper, pages)
        .toUtf8();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program that prints its view "V" (200 wide, bounds height 1000: red rows 0 to 700,
// blue rows 701 to 1000, a text on each part) with the settings file `settings`.
QString tallViewProgram(const QString &settings, const QString &view = "V")
{
    return QString(R"(
window open 0,0 to 299,199, "W", "Print"
view 0,0 to 200,1000, "V", "W"
draw set "highcolor", 255, 0, 0, "V"
draw rect 0,0 to 200,700, "V"
draw set "highcolor", 0, 0, 255, "V"
draw rect 0,701 to 200,1000, "V"
draw set "highcolor", 255, 255, 255, "V"
draw text 20, 100, "Top band", "V"
draw text 20, 800, "Bottom band", "V"
print "result:", printer("Test job", "%1", "%2")
)")
        .arg(settings, view);
}
} // namespace

class ServicesTest : public QObject
{
    Q_OBJECT

  private slots:
    // Bounds height 1000 on pages of printable height 700: two pages, the band 0 to 700
    // and the band 701 to 1000, each at the top of its page, with their texts.
    void twoPagesToPdf()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("out.pdf"), settings = dir.filePath("print.cfg");
        // 700 points high (246.944 mm), 300 points wide.
        writeFile(settings, pdfSettings(pdf, "105.833333 246.944444"));
        Program program(tallViewProgram(settings).toUtf8().constData());
        WAIT_END(program);
        QVERIFY2(Program::output().contains("result:0"), qPrintable(Program::output()));
        const QString text = QString::fromUtf8(run("pdftotext", {pdf, "-"}));
        QVERIFY2(text.contains("Top band") && text.contains("Bottom band"), qPrintable(text));
        QVERIFY(text.indexOf("Top band") < text.indexOf("\f"));    // page 1
        QVERIFY(text.indexOf("Bottom band") > text.indexOf("\f")); // page 2
        const QList<QImage> images = pages(pdf);
        QCOMPARE(images.size(), 2);
        QVERIFY(near(images[0].pixelColor(5, 2), 255, 0, 0));         // row 0 at the top
        QVERIFY(near(images[0].pixelColor(5, 697), 255, 0, 0));       // still the first band
        QVERIFY(near(images[0].pixelColor(250, 300), 255, 255, 255)); // right of the view
        QVERIFY(near(images[1].pixelColor(5, 2), 0, 0, 255));         // row 701 at the top
        QVERIFY(near(images[1].pixelColor(5, 297), 0, 0, 255));       // row 998
        QVERIFY(near(images[1].pixelColor(5, 320), 255, 255, 255));   // past the content
        QCOMPARE(readFile(pdf).left(5), QByteArray("%PDF-"));
    }

    // The page range of the settings: from page 2 on prints the second band alone.
    void pageRange()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("out.pdf"), settings = dir.filePath("print.cfg");
        writeFile(settings, pdfSettings(pdf, "105.833333 246.944444", "2 0"));
        Program program(tallViewProgram(settings).toUtf8().constData());
        WAIT_END(program);
        QVERIFY(Program::output().contains("result:0"));
        const QList<QImage> images = pages(pdf);
        QCOMPARE(images.size(), 1);
        QVERIFY(near(images[0].pixelColor(5, 2), 0, 0, 255));
    }

    // PRINTER SETUP shows the print dialog and keeps the confirmed choice in its file;
    // PRINTER then prints with it without any dialog. A cancelled dialog writes nothing.
    void setupThenPrint()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("chosen.pdf"), settings = dir.filePath("setup.cfg");
        const QString text = QString(R"(
window open 0,0 to 299,199, "W", "Print"
view 0,0 to 200,300, "V", "W"
draw text 20, 100, "Set up once", "V"
printer setup "%1"
print "first setup done"
printer setup "%1/none/x.cfg"
print "second setup done"
print "result:", printer("Job", "%1", "V")
)")
                                 .arg(settings);
        QStringList problems;
        int dialogs = 0;
        repeatUntil([&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return false;
            dialogs++;
            if (dialogs == 1) {
                if (dialog->windowTitle() != "Page Setup")
                    problems << dialog->windowTitle();
                QLineEdit *file = dialog->findChild<QLineEdit *>("filename");
                if (!file)
                    problems << "no file field";
                else
                    file->setText(pdf);
                dialog->accept();
                return false;
            }
            dialog->reject();
            return true;
        });
        Program program(text.toUtf8().constData());
        WAIT_FOR("second setup done");
        const QByteArray stored = readFile(settings);
        QVERIFY2(stored.startsWith("tov print settings 1\n"), stored.constData());
        QVERIFY2(stored.contains("output=" + pdf.toUtf8() + "\n"), stored.constData());
        QVERIFY(!QFile::exists(dir.filePath("none")));
        WAIT_END(program);
        QCOMPARE(dialogs, 2); // PRINTER showed none
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
        QVERIFY2(Program::output().contains("result:0"), qPrintable(Program::output()));
        QVERIFY(QString::fromUtf8(run("pdftotext", {pdf, "-"})).contains("Set up once"));
    }

    // A settings file that is missing, garbage or a directory makes PRINTER ask; the
    // dialog cancelled gives 1; confirmed for a view that does not exist, 3.
    void unusableSettingsAsk()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("garbage.cfg"),
                  QByteArray("\x89PNG\r\n\x1a\n garbage \0 bytes", 24));
        writeFile(dir.filePath("no-equals.cfg"), "tov print settings 1\nprinter\n");
        QDir(dir.path()).mkdir("directory.cfg");
        const QString text = QString(R"(
window open 0,0 to 299,199, "W", "Print"
a = printer("j", "%1/garbage.cfg", "W")
b = printer("j", "%1/no-equals.cfg", "W")
c = printer("j", "%1/directory.cfg", "W")
d = printer("j", "%1/missing.cfg", "W")
e = printer("j", "", "Nowhere")
print "garbage:", a, " no equals:", b, " directory:", c, " missing:", d, " no view:", e
)")
                                 .arg(dir.path());
        int dialogs = 0;
        repeatUntil([&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return false;
            dialogs++;
            if (dialogs < 5) {
                dialog->reject();
                return false;
            }
            if (QLineEdit *file = dialog->findChild<QLineEdit *>("filename"))
                file->setText(dir.filePath("never.pdf"));
            dialog->accept();
            return true;
        });
        Program program(text.toUtf8().constData());
        WAIT_END(program);
        const QString out = Program::output();
        QVERIFY2(out.contains("garbage:1 no equals:1 directory:1 missing:1 no view:3\n"),
                 qPrintable(out));
        QCOMPARE(dialogs, 5);
        QVERIFY(!QFile::exists(dir.filePath("never.pdf")));
    }

    // A scroll area prints its whole target, also the part scrolled out of sight.
    void scrollAreaPrintsTarget()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("out.pdf"), settings = dir.filePath("print.cfg");
        writeFile(settings, pdfSettings(pdf, "210 297"));
        const QString text = QString(R"(
window open 0,0 to 299,199, "W", "Scroll"
print "ready"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
print "result:", printer("j", "%1", "Scroll")
)")
                                 .arg(settings);
        Program program(text.toUtf8().constData());
        WAIT_FOR("ready");
        auto *area = new QScrollArea(Program::widget("W"));
        area->setObjectName("Scroll");
        area->setGeometry(0, 0, 200, 150);
        auto *target = new QWidget;
        target->setFixedSize(180, 1200);
        auto *top = new QLabel("Visible line", target);
        top->move(10, 10);
        auto *bottom = new QLabel("Scrolled away", target);
        bottom->move(10, 1150);
        area->setWidget(target);
        area->show();
        Program::window("Scroll")->close();
        WAIT_END(program);
        QVERIFY2(Program::output().contains("result:0"), qPrintable(Program::output()));
        const QString printed = QString::fromUtf8(run("pdftotext", {pdf, "-"}));
        QVERIFY2(printed.contains("Visible line") && printed.contains("Scrolled away"),
                 qPrintable(printed));
        QCOMPARE(pages(pdf).size(), 2);
    }

    // Under Xvfb: text copied by the program is read by xclip, text put there by xclip is
    // pasted by the program, multi-byte UTF-8 intact both ways.
    void xvfbClipboard()
    {
        if (QGuiApplication::platformName() != "xcb")
            QSKIP("needs the xcb platform (run under Xvfb)");
        if (QStandardPaths::findExecutable("xclip").isEmpty())
            QSKIP("xclip is missing");
        Program program(R"(
window open 0,0 to 299,199, "W", "Clip"
clipboard copy "Grüße, 日本 ✓ – tov"
print "copied"
repeat
  m$ = message$
until (instr(m$, "W:_QuitRequested|") > 0)
print "pasted:[", clipboard paste$, "]"
)");
        WAIT_FOR("copied");
        QByteArray read;
        QTRY_VERIFY_WITH_TIMEOUT((read = run("xclip", {"-o", "-selection", "clipboard"})) ==
                                     QString("Grüße, 日本 ✓ – tov").toUtf8(),
                                 TIMEOUT_MS);
        QProcess owner;
        owner.start("xclip", {"-quiet", "-selection", "clipboard", "-i"});
        owner.write(QString("Ελληνικά from xclip ✓").toUtf8());
        owner.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(run("xclip", {"-o", "-selection", "clipboard"}) ==
                                     QString("Ελληνικά from xclip ✓").toUtf8(),
                                 TIMEOUT_MS);
        Program::window("Clip")->close();
        WAIT_FOR("pasted:[Ελληνικά from xclip ✓]");
        WAIT_END(program);
        owner.kill();
        owner.waitForFinished();
    }
};

TOV_GUI_TEST_MAIN(ServicesTest)

#include "services_test.moc"
