// The application on the session D-Bus: scripting texts and documents from the desktop.
#include "gui/TovScripting.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <chrono>
#include <climits>
#include <thread>

#include "gui/TovGui.h"
#include "platform/Bridge.h"

namespace
{
constexpr const char *OBJECT_PATH = "/org/tov/Application";
// Must equal the "D-Bus Interface" class info of TovScripting, or the calls of sendScripting find
// no such interface.
constexpr const char *INTERFACE = "org.tov.Scripting";
} // namespace

bool sessionBusPresent()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // An address that is set decides alone: "disabled:" means no bus, even if the runtime
    // directory has a socket.
    if (!address.isEmpty())
        return address != "disabled:";
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + "/bus");
}

QString busName(const std::string &signature)
{
    // Splits at "/" and ".", so "application/x-vnd.Vandrel-Orvanta" becomes
    // "org.tov.application.x-vnd.Vandrel-Orvanta". Sender and receiver both derive the name here
    // and so agree on it.
    QString name = "org.tov";
    for (const QString &word :
         QString::fromStdString(signature).split(QRegularExpression("[/.]"), Qt::SkipEmptyParts)) {
        QString clean;
        for (QChar c : word)
            clean += (c.isLetterOrNumber() && c.unicode() < 128) || c == '_' || c == '-'
                         ? c
                         : QChar('_');
        // No part of a bus name may start with a digit: "3d" becomes "_3d". Empty parts were
        // skipped by the split, so there is a first character.
        if (clean.at(0).isDigit())
            clean.prepend('_');
        name += "." + clean;
    }
    return name;
}

TovScripting::TovScripting(QObject *object, TovGui *owner)
    : QDBusAbstractAdaptor(object), gui(owner)
{
}

void TovScripting::TovSendString(const QString &name)
{
    queueEvent(gui->messageBuffer, "_Scripting:" + name.toStdString() + "|");
}

TovDesktopAdaptor::TovDesktopAdaptor(QObject *object, TovGui *owner)
    : QDBusAbstractAdaptor(object), gui(owner)
{
}

void TovDesktopAdaptor::Activate(const QVariantMap &) {}

void TovDesktopAdaptor::Open(const QStringList &uris, const QVariantMap &)
{
    for (const QString &uri : uris) {
        const QUrl url(uri);
        const QString path = url.isLocalFile()        ? url.toLocalFile()
                             : url.scheme().isEmpty() ? uri
                                                      : QString();
        if (!path.isEmpty()) {
            queueEvent(gui->messageBuffer, "_RefsReceived:" + path.toStdString() + "|");
            return;
        }
    }
}

void TovDesktopAdaptor::ActivateAction(const QString &, const QVariantList &, const QVariantMap &)
{
}

bool registerScripting(TovGui *gui, const std::string &signature)
{
    if (!sessionBusPresent())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The adaptors are children of this object and it is a child of `gui`, so all three are
    // deleted with it.
    auto *object = new QObject(gui);
    new TovScripting(object, gui);
    new TovDesktopAdaptor(object, gui);
    // The object comes before the name: a sender that can reach the name then finds the object
    // already there.
    if (!bus.registerObject(OBJECT_PATH, object, QDBusConnection::ExportAdaptors))
        return false;
    return bus.registerService(busName(signature));
}

int sendScripting(const std::string &signature, const char *text)
{
    if (!sessionBusPresent())
        return 4;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 4;
    QDBusMessage message =
        QDBusMessage::createMethodCall(busName(signature), OBJECT_PATH, INTERFACE, "TovSendString");
    message << QString::fromUtf8(text ? text : "");
    // The receiver may never answer (a stopped process): the wait looks for a signal that
    // is to end the program.
    QDBusPendingCall pending = bus.asyncCall(message, INT_MAX);
    // The first 1000 looks are 100 microseconds apart, about a tenth of a second in all, so a
    // quick reply is noticed at once; after that 10 milliseconds, so a long wait costs little
    // processor time.
    for (int looked = 0; !pending.isFinished(); looked++) {
        platform::abandonIfInterrupted();
        std::this_thread::sleep_for(std::chrono::microseconds(looked < 1000 ? 100 : 10000));
    }
    const QDBusMessage reply = pending.reply();
    // TovSendString only queues its text, so a reply from it means the message was queued, not
    // that the program has handled it.
    if (reply.type() != QDBusMessage::ErrorMessage)
        return 0;
    const QString error = reply.errorName();
    if (error == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        error == "org.freedesktop.DBus.Error.NameHasNoOwner")
        return 1;
    if (error == "org.freedesktop.DBus.Error.LimitsExceeded")
        return 2;
    if (error == "org.freedesktop.DBus.Error.NoReply" ||
        error == "org.freedesktop.DBus.Error.Timeout")
        return 3;
    // Errors not named above, such as a refused access, share this code with a missing bus.
    return 4;
}
