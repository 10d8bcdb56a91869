// The print settings that PRINTER SETUP stores and PRINTER reads: printer or PDF file,
// paper, orientation, margins and page range, in a text file of our own, written
// atomically. Depends on Qt PrintSupport.
//
// The file: the line "tov print settings 1", then one "key=value" line each for
//   printer=<print queue>   output=<PDF file>   paper=<paper name>
//   paper-size=<width> <height>   (millimetres, portrait)
//   orientation=portrait|landscape   margins=<left> <top> <right> <bottom>   (millimetres)
//   pages=<first> <last>   (0 0 prints every page)
// Values keep every byte; "\\" and "\n" stand for a backslash and a line break. A PDF file
// named by output is printed to; otherwise the print queue named by printer.
#pragma once

#include <QPageLayout>
#include <QString>
#include <string>

class QPrinter;

struct PrintSettings {
    std::string printer;
    std::string output;
    std::string paper = "A4";
    double paperWidth = 210, paperHeight = 297;
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    int firstPage = 0, lastPage = 0;
};

// A settings file can be missing or unreadable (not a file of this format: the caller asks
// the user), readable but not valid for printing (an unknown print queue, a page without
// room to print on, words or numbers out of place), or valid.
enum class SettingsRead { unreadable, invalid, valid };

// Reads `path` into `settings`; a file larger than a settings file can be is unreadable.
SettingsRead readPrintSettings(const std::string &path, PrintSettings &settings);
// Replaces `path` with the settings, atomically (a reader sees the old file or the new
// one). False if it could not be written; the old file is then untouched.
bool writePrintSettings(const std::string &path, const PrintSettings &settings);
// The text of the file (what writePrintSettings writes).
std::string formatPrintSettings(const PrintSettings &settings);

// The settings a print dialog left in `printer`, and the reverse.
PrintSettings settingsOf(const QPrinter &printer);
void applySettings(const PrintSettings &settings, QPrinter &printer);
// The page: paper, orientation and margins.
QPageLayout pageLayoutOf(const PrintSettings &settings);
