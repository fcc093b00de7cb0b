// The user's explanation of why a port did not open, for the details of the
// open-failure box.
#pragma once

#include "serial/COMUtils.h"

#include <string>

std::string DescribeOpenFailure(const TCOMOpenError& Error);
