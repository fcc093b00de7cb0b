// Program entry: the application object, the main window, the event loop.
#include "app/MainFormUnit.h"
#include "app/TApplication.h"
#include "app/TCloseSignals.h"

int main(int argc, char** argv) {
    TApplication Application(argc, argv);
    Application.setQuitOnLastWindowClosed(true);
    TMainForm Form(TApplication::arguments());
    const TCloseSignals Signals(Form);
    Form.show();
    // Closed already (a signal while the start-up error box was shown): the
    // event loop would wait for a window that is gone.
    if (Form.Terminated())
        return 0;
    return TApplication::exec();
}
