// The printing family: PRINTER SETUP (the desktop's print dialog, its choice kept in a
// settings file) and PRINTER (a view printed page by page, band after band, to a PDF file
// or a print queue). Runs on the GUI thread; PRINTER answers with a result code and never
// ends the program.
#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <climits>
#include <cmath>
#include <memory>

#include "gui/TovGui.h"
#include "gui/statements.h"
#include "widgets/PrintSettings.h"

namespace
{
// PRINTER's result codes.
enum PrintResult {
    prPRINTED = 0,
    prNO_SETTINGS = 1,
    prINVALID_SETTINGS = 2,
    prNO_VIEW = 3,
    prNO_PAGES = 4,
    prFAILED = 5
};

// Resolution of PDF output: fine enough for every printer, and a view's pixel is a point.
constexpr int PDF_RESOLUTION = 600;
constexpr double POINTS_PER_INCH = 72;

// Shows the print dialog, starting from `settings`; true with the user's choice in it. For
// PRINTER SETUP it only sets up, so it says so instead of "Print".
bool askSettings(PrintSettings &settings, bool fromFile, bool setupOnly)
{
    QPrinter printer(QPrinter::HighResolution);
    if (fromFile)
        applySettings(settings, printer);
    QPrintDialog dialog(&printer);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (setupOnly) {
        dialog.setWindowTitle(QDialog::tr("Page Setup"));
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>())
            if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
                ok->setText(QDialog::tr("OK"));
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = settingsOf(printer);
    return true;
}

// What the view gives to print: the widget drawn and its content size. A scroll area
// prints its whole target: the content grows by what the scroll bars can scroll to.
struct Content {
    QWidget *target;
    int height;
    double width;
};

Content contentOf(QWidget *view)
{
    Content content{view, view->height() - 1, view->width() - 1.0};
    auto *scroll = qobject_cast<QScrollArea *>(view);
    if (!scroll || !scroll->widget())
        return content;
    QScrollBar *vertical = scroll->verticalScrollBar(), *horizontal = scroll->horizontalScrollBar();
    const bool hasVertical = vertical && vertical->isVisible();
    const bool hasHorizontal = horizontal && horizontal->isVisible();
    if (hasVertical)
        content.height += vertical->maximum() - (hasHorizontal ? horizontal->height() : 0);
    if (hasHorizontal)
        content.width += horizontal->maximum() - (hasVertical ? vertical->width() : 0);
    content.target = scroll->widget();
    return content;
}

// The band of the view printed on one page, with inclusive top and bottom.
struct Band {
    int top = 0;
    int bottom = 0;
    // The next band: below this one, a page high, or to the end of the content.
    void advance(int contentHeight, int pageHeight)
    {
        const int oldBottom = bottom;
        top = oldBottom + 1;
        bottom = contentHeight - oldBottom <= pageHeight ? contentHeight : oldBottom + pageHeight;
    }
};

// The device pages are painted on: a PDF file (written in full or not at all) or a queue.
class PrintDevice
{
  public:
    PrintDevice(const PrintSettings &settings, const char *job)
    {
        const QString title = QString::fromUtf8(job ? job : "");
        if (!settings.output.empty()) {
            file = std::make_unique<QSaveFile>(QString::fromStdString(settings.output));
            if (!file->open(QIODevice::WriteOnly))
                return;
            pdf = std::make_unique<QPdfWriter>(file.get());
            pdf->setResolution(PDF_RESOLUTION);
            pdf->setPageLayout(pageLayoutOf(settings));
            pdf->setTitle(title);
            pdf->setCreator(QStringLiteral("tov"));
            device = pdf.get();
        } else {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            applySettings(settings, *printer);
            printer->setPrintRange(QPrinter::AllPages);
            printer->setDocName(title);
            device = printer.get();
        }
    }

    QPagedPaintDevice *device = nullptr;

    bool CanContinue(const QPainter &painter) const
    {
        if (!painter.isActive())
            return false;
        return !printer || (printer->printerState() != QPrinter::Error &&
                            printer->printerState() != QPrinter::Aborted);
    }
    // Ends the job: the pages go to the file or the queue, or nothing does.
    bool Commit(QPainter &painter)
    {
        if (!painter.end())
            return false;
        return !file || file->commit();
    }
    void Cancel(QPainter &painter)
    {
        if (printer)
            printer->abort();
        if (painter.isActive())
            painter.end();
        if (file)
            file->cancelWriting();
    }
    double Resolution() const { return pdf ? PDF_RESOLUTION : printer->resolution(); }

  private:
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<QPdfWriter> pdf;
    std::unique_ptr<QPrinter> printer;
};

// Pages `first` to `last` of the content, one band each; false when the job could not go
// on (nothing is printed then).
bool printBands(const Content &content, const PrintSettings &settings, const char *job, int first,
                int last, int pageHeight, double pageWidth)
{
    PrintDevice device(settings, job);
    QPainter painter;
    if (!device.device || !painter.begin(device.device)) {
        QPainter idle;
        device.Cancel(idle);
        return false;
    }
    // A pixel of the view is a point on the page; the scaling also makes the view draw
    // itself on the page instead of into a picture of the screen.
    const double scale = device.Resolution() / POINTS_PER_INCH;
    painter.scale(scale, scale);
    const double printWidth = std::min(content.width, pageWidth);
    Band band;
    band.bottom = std::min(pageHeight, content.height);
    for (int page = 1; page < first; page++)
        band.advance(content.height, pageHeight);
    bool going = true;
    for (int page = first; page <= last && going; page++) {
        if (page > first && !device.device->newPage())
            going = false;
        if (going) {
            const QRect source(0, band.top, static_cast<int>(printWidth) + 1,
                               band.bottom - band.top + 1);
            // The band's top lands at the page's printable top; nothing of the view
            // outside the band reaches the page.
            painter.save();
            painter.setClipRect(QRect(QPoint(0, 0), source.size()));
            content.target->render(&painter, QPoint(0, 0), QRegion(source),
                                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
            painter.restore();
            going = device.CanContinue(painter);
        }
        band.advance(content.height, pageHeight);
        if (band.bottom < band.top)
            break;
    }
    if (!going) {
        device.Cancel(painter);
        return false;
    }
    return device.Commit(painter);
}
} // namespace

// PRINTER SETUP file$: the print dialog (printer or PDF file, paper, orientation, margins,
// pages), starting from the settings in file$ when they are usable; a confirmed choice
// replaces file$. Cancelling, or a file that can not be written, leaves file$ as it was
// and reports nothing.
void tov_gui::PrinterConfig(TovGui &, const char *file)
{
    const std::string path = file ? file : "";
    PrintSettings settings;
    const bool usable = readPrintSettings(path, settings) == SettingsRead::valid;
    if (askSettings(settings, usable, true))
        writePrintSettings(path, settings);
}

// PRINTER job$, file$, view$: prints the view (found like a widget, any kind) with the
// settings of file$, or those of the print dialog when file$ holds none. Result codes: 0
// printed, 1 dialog cancelled, 2 settings not valid, 3 no such view, 4 no page in the
// range, 5 the job failed (nothing printed).
int tov_gui::Printer(TovGui &gui, const char *job, const char *file, const char *viewId)
{
    PrintSettings settings;
    switch (readPrintSettings(file ? file : "", settings)) {
    case SettingsRead::invalid:
        return prINVALID_SETTINGS;
    case SettingsRead::unreadable:
        if (!askSettings(settings, false, false))
            return prNO_SETTINGS;
        break;
    case SettingsRead::valid:
        break;
    }
    const QRectF printable = pageLayoutOf(settings).paintRect(QPageLayout::Point);
    int first = settings.firstPage > 0 ? settings.firstPage : 1;
    int last = settings.lastPage > 0 ? settings.lastPage : INT_MAX;
    QWidget *view = gui.FindWidget(viewId, [](QWidget *) { return true; });
    if (!view)
        return prNO_VIEW;
    const Content content = contentOf(view);
    const int pageHeight = static_cast<int>(std::ceil(printable.height()));
    // A page without room (possible only from the dialog) prints nothing.
    if (pageHeight <= 0)
        return prINVALID_SETTINGS;
    const int pages = content.height / pageHeight + 1;
    if (pages < last)
        last = pages;
    if (last < first)
        return prNO_PAGES;
    return printBands(content, settings, job, first, last, pageHeight, printable.width())
               ? prPRINTED
               : prFAILED;
}
