// The GUI test harness: runs one BASIC program on the interpreter thread of this process
// while the test drives the real widgets on the GUI (main) thread, and collects what the
// program prints.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class TovInterface;

class Program
{
  public:
    // Writes the program text to a file of its own and starts it.
    explicit Program(const char *text);
    ~Program();
    // Everything the program has printed so far.
    static QString output();
    bool finished() const;
    int exitCode() const;
    TovInterface *application() const { return app.get(); }
    // The widget of the program whose objectName is `id` (a view or widget) or whose
    // title is `id` (a window).
    static QWidget *widget(const QString &id);
    static QWidget *window(const QString &title);

  private:
    std::unique_ptr<TovInterface> app;
    QString directory;
};

// Starts Qt and the capture of standard output; called once by main.
void startHarness();

// The main function of a GUI test executable running the QtTest class `TestClass`. Listing
// the cases (-functions, for their discovery) starts no harness, so the output stays direct.
#define TOV_GUI_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QApplication application(argc, argv);                                                      \
        application.setQuitOnLastWindowClosed(false);                                              \
        if (!(argc > 1 && QByteArray(argv[1]) == "-functions"))                                    \
            startHarness();                                                                        \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
