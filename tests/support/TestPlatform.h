// What the tests need to know about the system they run on.
#pragma once

// Whether the program runs under Wine rather than on Windows itself (false
// on every other system).
bool UnderWine();
