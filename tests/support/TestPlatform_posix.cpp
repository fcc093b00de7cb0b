#include "TestPlatform.h"

bool UnderWine() {
    return false;
}
