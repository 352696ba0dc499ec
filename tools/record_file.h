// The data utility's side of the record manager call: one open record file with its position
// block, the file specification as Stat gives it back, and status numbers as words.
//
// Not a second record layer: the program reaches its files through records/, and nothing here is
// linked into it. Everything stays a thin shell over RecordManagerCall so that what the utility
// does to a file is exactly what the engine does.
#ifndef TEXLISTA_TOOLS_RECORD_FILE_H_
#define TEXLISTA_TOOLS_RECORD_FILE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace texlista::tools {

// The engine's extension that names a file's owner (recordmanager/engine.md): data
// buffer = the name, zero-terminated. The interface's header leaves it out, as the program never
// sets an owner.
inline constexpr int16_t kOpSetOwner = 29;

// The record manager's key buffer holds a path of at most 254 bytes and its zero.
inline constexpr std::size_t kMaxSystemPathLength = 254;

// The code page 850 form of a host path given in UTF-8, as the engine wants it in the key buffer.
// Nothing when a character has no code page 850 byte or the path is too long: a replacement
// character would name another file.
std::optional<std::string> SystemPath(std::string_view utf8_path);

// "the file is held by another user (85)".
std::string StatusText(int16_t status);

// Key segment flags, as in the file specification.
inline constexpr uint16_t kSegmentDuplicates = 0x0001;
inline constexpr uint16_t kSegmentModifiable = 0x0002;
inline constexpr uint16_t kSegmentBinary = 0x0004;
inline constexpr uint16_t kSegmentNextInKey = 0x0010;
inline constexpr uint16_t kSegmentAlternate = 0x0020;
inline constexpr uint16_t kSegmentDescending = 0x0040;
inline constexpr uint16_t kSegmentCaseInsensitive = 0x0400;

struct SegmentSpec {
  uint16_t Position = 0;  // first byte in the record, counted from 1
  uint16_t Length = 0;
  uint16_t Flags = 0;
  uint32_t UniqueValues = 0;  // of the key, on its segments as Stat fills them in
};

struct FileSpec {
  uint16_t RecordLength = 0;
  uint16_t PageSize = 0;
  uint32_t Records = 0;
  uint16_t FileFlags = 0;
  std::vector<std::vector<SegmentSpec>> Keys;  // the segments of each key, in order
  std::string CollatingName;                   // empty when no segment uses the table
};

// Reads a file specification (record manager layout: 16-byte header, 16 bytes per segment, the
// 265-byte collating sequence when a segment asks for it). On a specification cut short, returns
// nothing and says why in `error`.
std::optional<FileSpec> ParseFileSpec(std::string_view bytes, std::string* error);

// One record file open through RecordManagerCall; closed when the object dies.
class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Creates an empty file from `specification`; fails with 59 when it exists.
  static int16_t Create(const std::string& system_path, std::string_view specification);

  // REQUIRES: not open. `mode` is one of the record manager's open modes; `owner` in code page
  // 850, may be empty.
  int16_t Open(const std::string& system_path, int8_t mode, std::string_view owner);
  int16_t Close();
  bool is_open() const { return open_; }

  // The file's specification with its counts.
  int16_t Stat(FileSpec* file_spec);

  // Any operation on this file's position block.
  int16_t Call(int16_t operation, void* data, uint32_t* data_length, void* key,
               uint8_t key_length, int8_t key_number);

 private:
  std::array<unsigned char, 128> position_block_{};
  bool open_ = false;
};

}  // namespace texlista::tools

#endif  // TEXLISTA_TOOLS_RECORD_FILE_H_
