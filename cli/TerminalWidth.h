// Whether the standard error stream goes to a terminal (a console on
// Windows), and how wide that terminal is.
#pragma once

// The width of the terminal on the standard error stream in characters; 0
// when that stream is no terminal (a file, a pipe, nothing). It follows the
// terminal's size: on POSIX it is read again after each SIGWINCH (the first
// call starts listening for it), on Windows at each call.
int ErrorTerminalColumns();
