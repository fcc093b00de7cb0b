// How quickly the window's port list follows an adapter: a link to a
// pseudo-terminal made in and removed from a folder that stands in for
// /dev (the selector watches and lists it instead of the system's), timed
// from the change on disk to the list showing it, on the real clock.
//   port-follow [ROUNDS]     prints the median and the worst, plugged and pulled
#include "app/MainFormUnit.h"
#include "app/TApplication.h"
#include "serial/COMPortList.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <pty.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Milliseconds until the selector lists `Count` ports; -1 after 10 s.
double Until(const TMainForm& Form, int Count) {
    const auto Start = std::chrono::steady_clock::now();
    while (Form.PortsComboBox->count() != Count) {
        if (std::chrono::steady_clock::now() - Start > std::chrono::seconds(10))
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start)
        .count();
}

void Print(const char* What, std::vector<double> Times) {
    std::sort(Times.begin(), Times.end());
    std::printf("%s: median %.0f ms, worst %.0f ms (%zu rounds)\n", What, Times[Times.size() / 2],
                Times.back(), Times.size());
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    TApplication Application(argc, argv);
    const fs::path Dev =
        fs::temp_directory_path() / ("port-follow-" + std::to_string(std::random_device()()));
    fs::create_directories(Dev);
    TPortSelector::SystemPortsHook = {[&Dev] {
                                          std::vector<std::string> Paths;
                                          for (const auto& Entry : fs::directory_iterator(Dev))
                                              Paths.push_back(Entry.path().string());
                                          SortCOMPortNames(Paths);
                                          return Paths;
                                      },
                                      Dev.string()};
    int Master = -1;
    int Slave = -1;
    if (openpty(&Master, &Slave, nullptr, nullptr, nullptr) != 0)
        return 1;
    const std::string Target = ttyname(Slave);

    int Status = 0;
    {
        TFilter Rules;
        TMainForm Form(QStringList{QStringLiteral("port-follow")}, Rules);
        Form.show();
        QCoreApplication::processEvents();
        std::vector<double> Plugged;
        std::vector<double> Pulled;
        std::mt19937 Random(std::random_device{}());
        for (int I = 0; I < Rounds && Status == 0; ++I) {
            // At a random moment of the event loop's idle time.
            QElapsedTimer Idle;
            Idle.start();
            const int Wait = std::uniform_int_distribution<int>(50, 400)(Random);
            while (Idle.elapsed() < Wait)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            fs::create_symlink(Target, Dev / "ttyUSB0");
            Plugged.push_back(Until(Form, 1));
            Idle.restart();
            while (Idle.elapsed() < Wait)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            fs::remove(Dev / "ttyUSB0");
            Pulled.push_back(Until(Form, 0));
            if (Plugged.back() < 0 || Pulled.back() < 0)
                Status = 1;
        }
        if (Status == 0) {
            Print("plugged in", Plugged);
            Print("pulled out", Pulled);
        } else {
            std::puts("the list did not follow within 10 s");
        }
    }
    TPortSelector::SystemPortsHook = {};
    close(Master);
    close(Slave);
    fs::remove_all(Dev);
    return Status;
}
