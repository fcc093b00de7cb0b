#include "app/UserHome.h"

#include <QDir>

void SettleUserHome() {}

QString UserHomeFolder() {
    // Qt asks the system for the profile folder (USERPROFILE and the like).
    const QString Home = QDir::homePath();
    return Home.isEmpty() || QDir(Home).isRoot() ? QString() : Home;
}
