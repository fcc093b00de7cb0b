// The file under a report: opened for appending by a UTF-8 name, and each
// write pushed through to the disk, so that a record already written
// survives the program being killed and the machine losing power.
#pragma once

#include <cstdio>
#include <string>

// Opens `Path` (UTF-8) for appending in binary mode, creating it when
// missing; nullptr on failure, with errno saying why.
std::FILE* OpenAppendFile(const std::string& Path);

// Flushes the file's buffer and has the system write it to the disk.
bool SyncFile(std::FILE* File);
