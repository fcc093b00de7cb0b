// The process as a program finds it at start, made safe to run in.
// - Standard input, output and error closed by whoever started the program
//   (`prog >&-`) are opened on the null device: otherwise the next file or
//   port opened would get descriptor 1 or 2, and what the program prints
//   would go into the report or down the serial line.
// - A file-size limit (`ulimit -f`) makes a write past it fail (EFBIG), as
//   a full disk does, instead of ending the program mid-append with SIGXFSZ
//   and the port still held.
#pragma once

// Call first thing in main().
void PrepareProcess();
