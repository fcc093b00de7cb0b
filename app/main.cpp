// Program entry: the application object, the main window (or, with
// --series, the series window), the event loop.
#include "app/MainFormUnit.h"
#include "app/TApplication.h"
#include "app/TCloseSignals.h"
#include "app/TSeriesForm.h"
#include "process/ProcessStart.h"

int main(int argc, char** argv) {
    PrepareProcess();
    TApplication Application(argc, argv);
    Application.setQuitOnLastWindowClosed(true);
    const QStringList Arguments = TApplication::arguments();
    // The firmware rules, loaded when the window is first shown.
    TFilter Rules;
    if (Arguments.mid(1).contains(QStringLiteral("--series"))) {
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
