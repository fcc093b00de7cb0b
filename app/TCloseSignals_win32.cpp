// A window program on Windows gets no console signals; the end of the
// session reaches it as window messages, which Qt handles.
#include "app/TCloseSignals.h"

#include <QSocketNotifier>

TCloseSignals::TCloseSignals(QWidget&) {}

TCloseSignals::~TCloseSignals() = default;
