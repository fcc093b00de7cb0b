// The program's window for the start-up benchmark: the start-up of
// detector-setup (application object, main form, show, event loop), ending
// once the window has been shown.
#include "app/MainFormUnit.h"
#include "app/TApplication.h"
#include "bench/ShownProbe.h"

int main(int argc, char** argv) {
    TApplication Application(argc, argv);
    Application.setQuitOnLastWindowClosed(true);
    TFilter Rules;
    TMainForm Form(TApplication::arguments(), Rules);
    TShownProbe Probe(Form);
    Form.show();
    return TApplication::exec();
}
