// The window tests run inside one application object on the offscreen
// platform, so no display is needed.
#include "app/TApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TApplication Application(argc, argv);
    return RUN_ALL_TESTS();
}
