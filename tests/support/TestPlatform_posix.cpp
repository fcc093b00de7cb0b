#include "tests/support/TestPlatform.h"

bool UnderWine() {
    return false;
}
