// Whether the standard error stream goes to a terminal (a console on
// Windows), and how wide that terminal is.
#pragma once

// The width of the terminal on the standard error stream in characters; 0
// when that stream is no terminal (a file, a pipe, nothing).
int ErrorTerminalColumns();
