// The print settings file: writing it atomically, reading and checking it, and moving the
// settings between the file and Qt's printer.
#include "widgets/PrintSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QStringList>
#include <cmath>
#include <map>

namespace
{
// Carries print settings between a PrintSettings value, a text file and a QPrinter. Writing
// formats the whole text first and hands it to a QSaveFile. Reading goes through three stages:
// parseLines splits the text into keys and values, takeValues converts them, and validForPrinting
// checks the page and the destination. A failure in the first stage means unreadable, in the later
// two invalid. The caller's settings change only when all three succeed.
constexpr const char *HEADER = "tov print settings 1";
// Far more than any settings file: a larger file is not one.
constexpr qint64 MAXIMUM_SIZE = 64 * 1024;
// No paper is larger than this, in millimetres.
constexpr double LARGEST_PAPER = 10000;

// Backslashes are doubled so that a backslash followed by the letter n in a value is not read back
// as a line break.
std::string escaped(const std::string &value)
{
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string unescaped(const std::string &value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); i++) {
        // A backslash before any character but n yields that character; a single one at the very
        // end of the value is kept as it is.
        if (value[i] == '\\' && i + 1 < value.size()) {
            i++;
            out += value[i] == 'n' ? '\n' : value[i];
        } else {
            out += value[i];
        }
    }
    return out;
}

std::string number(double value)
{
    return QString::number(value, 'g', 12).toStdString();
}

// The numbers of a value, exactly `count` of them, each finite.
bool numbers(const std::string &value, int count, double *out)
{
    const QStringList words =
        QString::fromStdString(value).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Runs of spaces count as one separator, but a missing or surplus number fails the whole
    // value.
    if (words.size() != count)
        return false;
    for (int i = 0; i < count; i++) {
        bool ok = false;
        out[i] = words[i].toDouble(&ok);
        if (!ok || !std::isfinite(out[i]))
            return false;
    }
    return true;
}

// The key-value lines of a file of this format, or false when it is none.
bool parseLines(const QByteArray &text, std::map<std::string, std::string> &values)
{
    const QList<QByteArray> lines = text.split('\n');
    // The whole first line must match, so a file with carriage returns before its line breaks is
    // refused.
    if (lines.isEmpty() || lines.first() != HEADER)
        return false;
    for (qsizetype i = 1; i < lines.size(); i++) {
        const std::string line = lines[i].toStdString();
        // The text ends with a line break, so split leaves an empty last piece.
        if (line.empty())
            continue;
        // Only the first equals sign separates, so a value, such as a file name, may contain more
        // of them.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            return false;
        // When a key occurs twice the later line wins. Unknown keys are stored too, and takeValues
        // ignores them.
        values[line.substr(0, equals)] = unescaped(line.substr(equals + 1));
    }
    return true;
}

// Fills `s` from the values; false when one is missing or out of place.
bool takeValues(const std::map<std::string, std::string> &values, PrintSettings &s)
{
    // Leaves `out` alone when the key is missing, so whatever default it holds survives.
    auto value = [&](const char *key, std::string &out) {
        const auto found = values.find(key);
        if (found == values.end())
            return false;
        out = found->second;
        return true;
    };
    // These three may be missing: the results are ignored and the defaults of PrintSettings stay,
    // such as A4 for the paper name. The size, orientation and margins must be there.
    value("printer", s.printer);
    value("output", s.output);
    value("paper", s.paper);
    std::string size, orientation, margins, pages = "0 0";
    if (!value("paper-size", size) || !value("orientation", orientation) ||
        !value("margins", margins))
        return false;
    // Without this key the initial 0 0 remains, which prints every page.
    value("pages", pages);
    double paper[2], edges[4], range[2];
    if (!numbers(size, 2, paper) || !numbers(margins, 4, edges) || !numbers(pages, 2, range))
        return false;
    if (orientation != "portrait" && orientation != "landscape")
        return false;
    s.landscape = orientation == "landscape";
    s.paperWidth = paper[0];
    s.paperHeight = paper[1];
    s.marginLeft = edges[0];
    s.marginTop = edges[1];
    s.marginRight = edges[2];
    s.marginBottom = edges[3];
    // Checked before the casts, since converting a double outside the range of int is undefined;
    // 1e9 still fits. A last page before the first is accepted here, and applySettings then sets
    // no range.
    for (double page : range)
        if (page < 0 || page > 1e9 || page != std::floor(page))
            return false;
    s.firstPage = static_cast<int>(range[0]);
    s.lastPage = static_cast<int>(range[1]);
    return true;
}

// A page with room to print on, and a PDF file or a print queue that exists.
bool validForPrinting(const PrintSettings &s)
{
    if (!(s.paperWidth > 0 && s.paperWidth <= LARGEST_PAPER && s.paperHeight > 0 &&
          s.paperHeight <= LARGEST_PAPER))
        return false;
    for (double edge : {s.marginLeft, s.marginTop, s.marginRight, s.marginBottom})
        if (edge < 0)
            return false;
    // Paper sizes are stored in portrait, but margins belong to the page as turned. On A4 in
    // landscape, left and right margins of 150 and 100 leave room, as 250 is less than 297; in
    // portrait they would not fit into 210.
    const double width = s.landscape ? s.paperHeight : s.paperWidth;
    const double height = s.landscape ? s.paperWidth : s.paperHeight;
    if (s.marginLeft + s.marginRight >= width || s.marginTop + s.marginBottom >= height)
        return false;
    // A PDF file takes precedence, so the printer name is not looked up and may name a queue that
    // is gone.
    if (!s.output.empty())
        return true;
    return !s.printer.empty() &&
           QPrinterInfo::availablePrinterNames().contains(QString::fromStdString(s.printer));
}
} // namespace

// Writes every key, empty values included, so that its output has all the keys takeValues demands.
std::string formatPrintSettings(const PrintSettings &s)
{
    std::string text = std::string(HEADER) + "\n";
    auto line = [&](const char *key, const std::string &value) {
        text += std::string(key) + "=" + escaped(value) + "\n";
    };
    line("printer", s.printer);
    line("output", s.output);
    line("paper", s.paper);
    line("paper-size", number(s.paperWidth) + " " + number(s.paperHeight));
    line("orientation", s.landscape ? "landscape" : "portrait");
    line("margins", number(s.marginLeft) + " " + number(s.marginTop) + " " + number(s.marginRight) +
                        " " + number(s.marginBottom));
    line("pages", std::to_string(s.firstPage) + " " + std::to_string(s.lastPage));
    return text;
}

bool writePrintSettings(const std::string &path, const PrintSettings &settings)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = formatPrintSettings(settings);
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
        static_cast<qint64>(text.size())) {
        file.cancelWriting();
        return false;
    }
    // Up to here the data sits in a temporary file; commit puts it in the place of the old one and
    // reports write errors that surface only now.
    return file.commit();
}

SettingsRead readPrintSettings(const std::string &path, PrintSettings &settings)
{
    const QString name = QString::fromStdString(path);
    // Also turns away directories.
    if (path.empty() || !QFileInfo(name).isFile())
        return SettingsRead::unreadable;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAXIMUM_SIZE)
        return SettingsRead::unreadable;
    std::map<std::string, std::string> values;
    // The limit on the read holds even if the file grows after its size was checked.
    if (!parseLines(file.read(MAXIMUM_SIZE + 1), values))
        return SettingsRead::unreadable;
    // Filled separately, so a file that fails halfway leaves the caller's settings as they were.
    PrintSettings read;
    if (!takeValues(values, read) || !validForPrinting(read))
        return SettingsRead::invalid;
    settings = read;
    return SettingsRead::valid;
}

PrintSettings settingsOf(const QPrinter &printer)
{
    PrintSettings s;
    // Fills either output or printer and leaves the other empty, which is how applySettings later
    // tells a PDF file from a print queue.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        s.output = printer.outputFileName().toStdString();
    else
        s.printer = printer.printerName().toStdString();
    const QPageLayout layout = printer.pageLayout();
    const QPageSize size = layout.pageSize();
    s.paper = size.key().toStdString();
    // The size of a QPageSize does not depend on the orientation, so this is the portrait size the
    // file format wants.
    const QSizeF millimetres = size.size(QPageSize::Millimeter);
    s.paperWidth = millimetres.width();
    s.paperHeight = millimetres.height();
    s.landscape = layout.orientation() == QPageLayout::Landscape;
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    s.marginLeft = margins.left();
    s.marginTop = margins.top();
    s.marginRight = margins.right();
    s.marginBottom = margins.bottom();
    // For other kinds of range both pages stay 0.
    if (printer.printRange() == QPrinter::PageRange) {
        s.firstPage = printer.fromPage();
        s.lastPage = printer.toPage();
    }
    return s;
}

QPageLayout pageLayoutOf(const PrintSettings &s)
{
    // Fuzzy matching lets millimetres that were rounded on the way through the file still find
    // their standard paper size.
    const QPageSize size(QSizeF(s.paperWidth, s.paperHeight), QPageSize::Millimeter,
                         QString::fromStdString(s.paper), QPageSize::FuzzyMatch);
    return QPageLayout(size, s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(s.marginLeft, s.marginTop, s.marginRight, s.marginBottom),
                       QPageLayout::Millimeter);
}

void applySettings(const PrintSettings &s, QPrinter &printer)
{
    if (!s.output.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(s.output));
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(QString::fromStdString(s.printer));
    }
    printer.setPageLayout(pageLayoutOf(s));
    // Pages 2 to 5 set a range; 0 0 or a reversed pair such as 5 2 leaves the printer's range as
    // it stands.
    if (s.firstPage > 0 && s.lastPage >= s.firstPage) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(s.firstPage, s.lastPage);
    }
}
