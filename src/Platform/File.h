// Files as the engine sees them. Paths are byte strings; game paths may use
// '\' as separator and any letter case: the layer maps '\' to '/' and resolves
// every component case-insensitively against what is on disk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Host path for a game path: separators turned to '/', each existing component
// matched case-insensitively (the first exact match wins, then any case).
std::string ResolvePath(const char* path);

enum class OpenMode {
  Read,          // existing file, read only
  ReadWrite,     // existing file, read and write
  CreateAlways,  // create or truncate, read and write
  OpenAlways,    // open or create, read and write
  Append,        // open or create, positioned at the end
};

class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  bool Open(const char* path, OpenMode mode);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }

  // Exact-length transfers: a short read or write is a failure.
  bool Read(void* buffer, size_t size);
  bool Write(const void* buffer, size_t size);
  // Reads up to size bytes; returns the count, or -1 on error.
  long ReadSome(void* buffer, size_t size);

  bool Seek(int64_t offset);  // from the start
  bool SeekEnd();
  int64_t Tell() const;
  int64_t Size() const;
  bool Flush();  // fsync
  bool Truncate(int64_t size);

 private:
  int m_fd = -1;
};

bool FileExists(const char* path);
bool IsFolder(const char* path);
bool IsReadOnly(const char* path);
bool MakeFolder(const char* path);  // one level; false when it exists or fails
bool DeleteFile(const char* path);
// Last error of a failed folder or file call, as a small number for messages.
uint32_t GetLastFileError();

// Whole-file helpers.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& out);
// Reads a regular file of at most maxSize bytes. The open never waits (a FIFO
// or device is refused, not opened for reading), and the size is checked
// before anything is read; at most maxSize bytes are ever read.
bool ReadRegularFile(const char* path, std::vector<uint8_t>& out, size_t maxSize);
// Writes a temporary file in the same folder, flushes it and renames it over
// path; on failure the old file is left as it was.
bool ReplaceFileAtomic(const char* path, const void* data, size_t size);
// Renames from over to (an existing to is replaced in one step).
bool RenameFile(const char* from, const char* to);

// Full path of the running executable (UTF-8).
std::string ExecutablePath();

}  // namespace plat

namespace plat {

// The volume a path lies on, for the start-up record: 3 (a fixed disk) or 1
// (no such path), the file system's name ("unknown" when not found) and its
// mount flags, and the bytes free to the caller, in all and free in all.
struct VolumeInfo {
  uint32_t driveType = 1;
  std::string fileSystem = "unknown";
  uint32_t flags = 0;
  uint64_t freeToCaller = 0, total = 0, totalFree = 0;
};
VolumeInfo GetVolumeInfo(const char* path);

}  // namespace plat
