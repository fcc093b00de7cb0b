// Makes the console show the program's UTF-8 output as text.
#pragma once

void PrepareConsole();
