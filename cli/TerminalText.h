// Text from a detector, a system or a user, made fit for a terminal: valid
// UTF-8, and none of the control characters (C0 but tab, DEL, C1) a terminal
// would act on, such as the escape sequences that move the cursor, set the
// window title or fill the clipboard. Each such byte or character, and each
// invalid sequence, becomes U+FFFD. Line ends (LF) stay; a carriage return,
// which would let a line overwrite what is before it, does not.
#pragma once

#include <string>
#include <string_view>

std::string TerminalText(std::string_view Text);
