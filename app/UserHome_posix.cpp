/*
 * Takes the home folder from HOME, else from the user database, and accepts either only if
 * UsableHome does. SettleUserHome writes the fallback into the environment for later readers,
 * while UserHomeFolder makes the same choice without writing, so it needs no earlier call.
 */
#include "app/UserHome.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// The home the user database gives the user running the program; empty
// when there is none.
QByteArray DatabaseHome() {
    long Size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no size.
    std::vector<char> Buffer(Size > 0 ? std::size_t(Size) : 16384);
    passwd Entry{};
    passwd* Found = nullptr;
    if (getpwuid_r(getuid(), &Entry, Buffer.data(), Buffer.size(), &Found) != 0 ||
        Found == nullptr || Found->pw_dir == nullptr || Found->pw_dir[0] != '/')
        return {};
    // Copied, since pw_dir points into Buffer, which ends with this call.
    return QByteArray(Found->pw_dir);
}

bool UsableHome(const QByteArray& Home) {
    return Home.startsWith('/') && Home != "/";
}

} // namespace

void SettleUserHome() {
    if (UsableHome(qgetenv("HOME")))
        return;
    const QByteArray Home = DatabaseHome();
    if (UsableHome(Home))
        qputenv("HOME", Home);
}

QString UserHomeFolder() {
    const QByteArray Home = qgetenv("HOME");
    if (UsableHome(Home))
        return QDir::cleanPath(QString::fromLocal8Bit(Home));
    const QByteArray FromDatabase = DatabaseHome();
    return UsableHome(FromDatabase) ? QDir::cleanPath(QString::fromLocal8Bit(FromDatabase))
                                    : QString();
}
