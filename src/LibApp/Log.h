// The log file: a header and appended records, each opened, appended and
// closed under the log lock so that the file survives a crash up to its last
// record. Without a log path (no command-line argument) nothing is written.
#pragma once
#include <cstddef>

#include "LibApp/SrcPos.h"

namespace plat {
class File;
}

// The first call of the program; LogClose is the last (it forgets the path).
void LogInitLock();
void LogClose();
// Remembers path, deletes the file, creates it anew and writes the header.
bool LogOpen(const char* path);
// Whether a log path is set.
bool LogIsOpen();

// Appends a trace record: kind = level << 16, message formatted from format.
void LogWriteRecord(const char* path, u32 line, u32 level, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Writes the data of a dump record; true on success.
using LogDumpCallback = bool (*)(plat::File* file, void* arg);
// Appends a dump record of kind whose data callback writes.
void LogDump(const SrcPos* pos, u32 kind, LogDumpCallback callback, void* arg);

// A plain line for the log, stored as a level-1 trace record (the log holds records only).
void LogAppendText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Doubles every '%' of text in place (DBCS-aware). capacity is the size of
// the buffer text lives in; when the doubled text would not fit, text is left
// unchanged and false is returned.
bool EscapePercent(char* text, size_t capacity);
