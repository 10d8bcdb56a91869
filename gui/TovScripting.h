// TovScripting: the application's object on the session D-Bus. Other programs reach it by
// the bus name derived from the application signature: MESSAGE SEND sets the string
// property "TovSendString", and the desktop hands documents to it (org.freedesktop.Application).
#pragma once

#include <QDBusAbstractAdaptor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <string>

class TovGui;

// The bus name of an application signature: "org.tov." and the signature's words, each
// reduced to the characters a bus name may hold.
QString busName(const std::string &signature);

// Both interfaces are adaptors of one object, registered once at its path: a second
// object at the same path would be refused by the bus connection.
class TovScripting : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tov.Scripting")

  public:
    TovScripting(QObject *object, TovGui *gui);

  public Q_SLOTS:
    // Queues "_Scripting:" name "|".
    void TovSendString(const QString &name);

  private:
    TovGui *gui;
};

// org.freedesktop.Application on the same object: Open queues "_RefsReceived:" and the path
// of the first local file.
class TovDesktopAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

  public:
    TovDesktopAdaptor(QObject *object, TovGui *gui);

  public Q_SLOTS:
    void Activate(const QVariantMap &platformData);
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &name, const QVariantList &parameter,
                        const QVariantMap &platformData);

  private:
    TovGui *gui;
};

// A session bus that is there: its address is given, or the user's runtime directory has
// its socket. Without one, no bus is started on the program's behalf.
bool sessionBusPresent();
// Registers the application's bus name and objects; false if there is no session bus or
// another process holds the name.
bool registerScripting(TovGui *gui, const std::string &signature);
// MESSAGE SEND from the interpreter thread: 0 delivered, 1 no such application, 2 would
// block, 3 timed out, 4 any other error.
int sendScripting(const std::string &signature, const char *text);
