// Program entry: the command line, the application object, the main window
// (or, with --series, the series window), the event loop.
#include "app/MainFormUnit.h"
#include "app/TApplication.h"
#include "app/TCloseSignals.h"
#include "app/TSeriesForm.h"
#include "app/WindowArguments.h"
#include "app/WindowStart.h"
#include "process/ProcessStart.h"
#include "rules/FilterUnit.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Qt's messages while the application object is made: a platform that
// cannot be started after all (a display named but out of reach) is a fatal
// one, which would abort the program; it ends with a line of its own and
// status 1 instead. The others go to stderr as Qt writes them.
void StartMessage(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (Type == QtFatalMsg) {
        TellUser("detector-setup: окно открыть не удалось: Qt не смог запустить графическую "
                 "платформу; без окна работает detector-setup-cli\n",
                 true);
        std::_Exit(1);
    }
    const QByteArray Line = qFormatLogMessage(Type, Context, Message).toLocal8Bit() + '\n';
    std::fwrite(Line.constData(), 1, static_cast<std::size_t>(Line.size()), stderr);
}

// What the command line asks that needs no window: the help, the version, a
// line that cannot be read; and no display to open one on. The status to
// end with, or -1 to go on.
int WithoutWindow(int argc, char** argv) {
    const std::vector<std::string> Raw(argv, argv + argc);
    QStringList Arguments;
    for (const std::string& Argument : Raw)
        Arguments << QString::fromLocal8Bit(Argument.c_str());
    const TWindowArguments Asked = ReadWindowArguments(Arguments);
    if (Asked.Help) {
        TellUser(WindowHelpText().toStdString(), false);
        return 0;
    }
    if (Asked.Version) {
        TellUser(WindowVersionText().toStdString(), false);
        return 0;
    }
    if (!Asked.Error.isEmpty()) {
        TellUser("detector-setup: " + Asked.Error.toStdString() + " (см. detector-setup --help)\n",
                 true);
        return 2;
    }
    const std::string Missing = MissingDisplay(Raw);
    if (!Missing.empty()) {
        TellUser(Missing, true);
        return 1;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    PrepareProcess();
    if (const int Status = WithoutWindow(argc, argv); Status >= 0)
        return Status;
    const QtMessageHandler Before = qInstallMessageHandler(StartMessage);
    TApplication Application(argc, argv);
    qInstallMessageHandler(Before);
    Application.setQuitOnLastWindowClosed(true);
    // Qt has taken its own options out of these; the names are read in full
    // (on Windows from the wide command line).
    const QStringList Arguments = TApplication::arguments();
    const TWindowArguments Asked = ReadWindowArguments(Arguments);
    // The firmware rules, loaded when the window is first shown.
    TFilter Rules;
    if (Asked.RulesFile)
        Rules.SetRulesPath(*Asked.RulesFile);
    if (Asked.Series) {
        TSeriesForm Form(Arguments, Rules);
        const TCloseSignals Signals(Form);
        Form.show();
        return TApplication::exec();
    }
    TMainForm Form(Arguments, Rules);
    const TCloseSignals Signals(Form);
    Form.show();
    // Closed already (a signal while the start-up error box was shown): the
    // event loop would wait for a window that is gone.
    if (Form.Terminated())
        return 0;
    return TApplication::exec();
}
