// GUI reliability: floods of events that the program does not read stay bounded in memory
// and keep the newest texts.
#include <QApplication>
#include <QCloseEvent>
#include <QTest>

#include "gui/TovWindow.h"
#include "tests/gui/harness.h"

namespace
{
constexpr int TIMEOUT_MS = 10000;
#define WAIT_FOR(text) QTRY_VERIFY_WITH_TIMEOUT(Program::output().contains(text), TIMEOUT_MS)
#define WAIT_END(program) QTRY_VERIFY_WITH_TIMEOUT((program).finished(), TIMEOUT_MS)
} // namespace

class ReliabilityTest : public QObject
{
    Q_OBJECT

  private slots:
    // A million close requests coalesce; 300,000 distinct texts keep the newest ones within
    // about a megabyte (message$ then hands out its first 32767 characters, as always), and
    // the program goes on receiving.
    void eventFlood()
    {
        Program program(R"(
window open 100,100 to 299,199, "W", "Flood"
print "ready"
repeat
  m$ = message$
until (instr(m$, "done|") > 0)
print "last:", m$
window close "W"
)");
        WAIT_FOR("ready");
        auto *window = dynamic_cast<TovWindow *>(Program::window("Flood"));
        QVERIFY(window);
        for (int i = 0; i < 1000000; i++) {
            QCloseEvent close;
            QCoreApplication::sendEvent(window, &close);
        }
        QVERIFY2(window->windowMessages.size() < 100 * 1024,
                 qPrintable(QString::number(window->windowMessages.size())));
        for (int i = 0; i < 300000; i++)
            window->MessageReceived("TVsh", nullptr, QString("text%1").arg(i));
        QVERIFY2(window->windowMessages.size() <= 1024 * 1024,
                 qPrintable(QString::number(window->windowMessages.size())));
        QVERIFY(window->windowMessages.find("text299999|") != std::string::npos);
        QTRY_VERIFY_WITH_TIMEOUT(window->windowMessages.empty(), TIMEOUT_MS);
        window->MessageReceived("TVsh", nullptr, "done");
        WAIT_END(program);
        QVERIFY2(Program::output().contains("last:done|"), qPrintable(Program::output()));
    }
};

TOV_GUI_TEST_MAIN(ReliabilityTest)

#include "reliability_test.moc"
