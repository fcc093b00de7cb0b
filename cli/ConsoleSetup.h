// Makes the console show the program's UTF-8 output as text, and gives the
// console its own settings back when the program ends.
#pragma once

void PrepareConsole();
