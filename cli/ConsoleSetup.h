// Sends the program's UTF-8 output to wherever its standard output and error
// go, so that it reads right there: on a console as text, to a file or a
// pipe as the UTF-8 bytes.
#pragma once

// Call first thing in main(), before anything is written.
void PrepareConsole();
