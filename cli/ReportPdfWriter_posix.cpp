// POSIX: the drawing is in a module of its own (detector-setup-pdf.so, with
// Qt's GUI libraries behind it), loaded only when a PDF is asked for, so
// that every other command starts without loading Qt. It is looked for
// beside the program (the build tree) and where it is installed.
#include "cli/ReportPdfWriter.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <string>

namespace {

using TDraw = bool (*)(const TReportPdfRequest&, const TReportTable&, std::string&);

std::string ProgramFolder() {
    char* Real = realpath("/proc/self/exe", nullptr);
    if (Real == nullptr) {
        return {};
    }
    std::string Path = Real;
    free(Real);
    return Path.substr(0, Path.rfind('/'));
}

} // namespace

bool WriteReportPdf(const TReportPdfRequest& Request, const TReportTable& Table,
                    std::string& Error) {
    const std::string Folder = ProgramFolder();
    void* Module = nullptr;
    std::string Why;
    for (const std::string& Path : {Folder + "/detector-setup-pdf.so",
                                    Folder + "/" DS_PDF_MODULE_DIR "/detector-setup-pdf.so"}) {
        Module = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (Module != nullptr) {
            break;
        }
        const char* Text = dlerror();
        Why = Text != nullptr ? Text : Path;
    }
    if (Module == nullptr) {
        Error = "не удалось загрузить модуль PDF (" + Why + ")";
        return false;
    }
    const auto Draw = reinterpret_cast<TDraw>(dlsym(Module, "DsDrawReportPdf"));
    if (Draw == nullptr) {
        Error = "в модуле PDF нет его функции";
        return false;
    }
    // No display is needed to draw a PDF.
    if (getenv("QT_QPA_PLATFORM") == nullptr || *getenv("QT_QPA_PLATFORM") == '\0') {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // The module stays loaded: Qt's threads and handlers outlive the call.
    return Draw(Request, Table, Error);
}
