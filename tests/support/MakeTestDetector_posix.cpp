/*
 * Picks a remote detector when both environment variables are set and not empty, else a local one,
 * so `Reason` is never needed.
 */
#include "tests/support/TLocalTestDetector.h"
#include "tests/support/TRemoteTestDetector.h"

#include <cstdlib>

std::unique_ptr<TTestDetector> MakeTestDetector(std::string&) {
    const char* Port = std::getenv("DS_TEST_DETECTOR_PORT");
    const char* Control = std::getenv("DS_TEST_DETECTOR_CONTROL");
    if (Port && *Port && Control && *Control)
        return std::make_unique<TRemoteTestDetector>(Port, Control);
    return std::make_unique<TLocalTestDetector>();
}
