/*
 * Gives a remote detector when both environment variables are set and not empty; otherwise there
 * is no local one to fall back on, so it returns null and explains in `Reason`.
 */
#include "tests/support/TRemoteTestDetector.h"

#include <cstdlib>

std::unique_ptr<TTestDetector> MakeTestDetector(std::string& Reason) {
    const char* Port = std::getenv("DS_TEST_DETECTOR_PORT");
    const char* Control = std::getenv("DS_TEST_DETECTOR_CONTROL");
    if (Port && *Port && Control && *Control)
        return std::make_unique<TRemoteTestDetector>(Port, Control);
    Reason = "no simulated detector: run detector-sim --control on a machine whose "
             "pseudo-terminals this system sees as COM ports (as under Wine), and name "
             "them in DS_TEST_DETECTOR_PORT and DS_TEST_DETECTOR_CONTROL";
    return nullptr;
}
