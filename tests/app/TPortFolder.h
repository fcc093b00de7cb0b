// A folder that stands in for /dev in a window's port selector: the
// selector lists the links in it and watches it instead of the system's, so
// that a test plugs an adapter by linking a pseudo-terminal there and pulls
// it by removing the link. A window test's fixture derives from it. POSIX
// only, header only.
#pragma once

#include "app/TPortSelector.h"
#include "serial/COMPortList.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TTempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class TPortFolder {
public:
    // The selectors filled from now on list and watch this folder.
    TPortFolder() {
        TPortSelector::SystemPortsHook = {[this] { return Links(); }, FDev.Path().string()};
    }
    ~TPortFolder() { TPortSelector::SystemPortsHook = {}; }
    TPortFolder(const TPortFolder&) = delete;
    TPortFolder& operator=(const TPortFolder&) = delete;

    // The "system's ports": the links in the folder, in the list's order.
    std::vector<std::string> Links() const {
        std::vector<std::string> Paths;
        for (const std::filesystem::directory_entry& Entry :
             std::filesystem::directory_iterator(FDev.Path()))
            Paths.push_back(Entry.path().string());
        SortCOMPortNames(Paths);
        return Paths;
    }

    std::string Path(const std::string& Name) const { return (FDev.Path() / Name).string(); }
    QString Q(const std::string& Name) const { return QString::fromStdString(Path(Name)); }
    QStringList Expected(std::initializer_list<const char*> Names) const {
        QStringList Paths;
        for (const char* Name : Names)
            Paths << Q(Name);
        return Paths;
    }

    void Plug(const std::string& Name, const std::string& Target) const {
        std::filesystem::create_symlink(Target, FDev.Path() / Name);
    }
    void Plug(const std::string& Name, const TPtyPair& Pty) const { Plug(Name, Pty.SlavePath()); }
    void Pull(const std::string& Name) const { std::filesystem::remove(FDev.Path() / Name); }

    // The selector's ports by their paths, and the selected one's.
    static QStringList Listed(const TPortSelector& Selector) {
        QStringList Paths;
        for (int I = 0; I < Selector.count(); ++I)
            Paths << Selector.itemData(I).toString();
        return Paths;
    }
    static QString Selected(const TPortSelector& Selector) {
        return Selector.currentData().toString();
    }

    // Runs the window's events until `Done` holds; false when it has not
    // after 20 s (far longer than the second the list takes on a machine
    // under load).
    static bool WaitFor(const std::function<bool()>& Done) {
        QElapsedTimer Timer;
        Timer.start();
        while (!Done()) {
            if (Timer.elapsed() > 20000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    // Runs the window's events for `Ms` milliseconds.
    static void RunFor(int Ms) {
        QElapsedTimer Timer;
        Timer.start();
        while (Timer.elapsed() < Ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

private:
    TTempDir FDev{"dev"};
};
