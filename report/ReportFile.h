// The file under a report: opened for appending by a UTF-8 name; each
// record goes in as one step against other programs appending to the same
// file, and is pushed through to the disk, so that a record already written
// survives the program being killed and the machine losing power.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Opens `Path` (UTF-8) for appending in binary mode, creating it when
// missing, and for reading where it may be read; nullptr on failure, with
// errno saying why. Written only through AppendToFile.
std::FILE* OpenAppendFile(const std::string& Path);

// Appends `Bytes` at the end of `File` while holding a lock on it that
// every append takes, so that two series appending to one report never cut
// into each other's records, and has the system write it to the disk. A
// last line left without its line end (another program cut short, an
// editor) is ended first, under the same lock, so it never swallows `Bytes`
// (where the file cannot be read, that is left unchecked). True
// when all of it is there. Otherwise (a full disk, the lock not to be had
// within a few seconds) the file is cut back to its length before, so it
// never ends in part of a record, and false with errno saying why
// (EWOULDBLOCK: the lock was not to be had).
//
// While another program holds the lock, `KeepWaiting` (when set) is called
// at each look, every few milliseconds: false gives up at once, with errno
// EINTR and nothing written.
bool AppendToFile(std::FILE* File, const std::string& Bytes,
                  const std::function<bool()>& KeepWaiting = {});

// Whether `Path` (UTF-8) still names the file open as `File`: false when it
// was removed, renamed, or another file was put in its place, and then
// whatever is written to `File` goes where nobody will look for it.
bool IsFileAtPath(std::FILE* File, const std::string& Path);

// Opens `Path` (UTF-8) for reading when it is a regular file; nullptr
// otherwise, with errno saying why (EISDIR for a folder, ENODEV for a
// device, a pipe or anything else that is no file). A pipe is not waited on.
std::FILE* OpenReadFile(const std::string& Path);
