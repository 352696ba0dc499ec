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

#include "recordmanager/protocol.h"
#include "recordmanager/record_manager.h"
#include "util/status.h"

namespace texlista::tools {

// The record manager's key buffer holds a path of at most 254 bytes and its zero.
inline constexpr std::size_t kMaxSystemPathLength = 254;

// The code page 850 form of a host path given in UTF-8, as the engine wants it in the key buffer.
// Fails when a character has no code page 850 byte (a replacement character would name another
// file) or the path is too long, and says which.
util::Result<std::string> SystemPath(std::string_view utf8_path);

// The file at `file` (a host path) as the engine that keeps it names it, for what the utility
// tells: "server:DADES/TEXTOS.DAT" for a record server's file, else the path as given.
std::string EngineName(const std::string& file);

// "the file is held by another user (85)".
std::string StatusText(int16_t status);
// Why the last failed call of the utility's own record manager did (a record server's reason, or
// why the server engine could not be loaded); empty when there is nothing to add to the status.
std::string LastReason();

// One record file open through RecordManagerCall; closed when the object dies.
class RecordFile {
 public:
  RecordFile() = default;
  // A file of `manager` rather than of the utility's own (for moving files between engines).
  explicit RecordFile(recordmanager::RecordManager& manager) : manager_(&manager) {}
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Creates an empty file from `specification`; fails with 59 when it exists.
  static int16_t Create(const std::string& system_path, std::string_view specification,
                        recordmanager::RecordManager* manager = nullptr);

  // REQUIRES: not open. `mode` is one of the record manager's open modes; `owner` in code page
  // 850, may be empty.
  int16_t Open(const std::string& system_path, int8_t mode, std::string_view owner);
  int16_t Close();
  bool is_open() const { return open_; }

  // The file's specification with its counts; 2 when what Stat gives does not decode.
  int16_t Stat(recordmanager::FileSpecification* file_spec);

  // Any operation on this file's position block.
  int16_t Call(int16_t operation, void* data, uint32_t* data_length, void* key,
               uint8_t key_length, int8_t key_number);

 private:
  recordmanager::RecordManager& Manager() const;

  std::array<unsigned char, recordmanager::kPositionBlockSize> position_block_{};
  bool open_ = false;
  // Given, or the utility's own for the installation chosen at Open.
  recordmanager::RecordManager* manager_ = nullptr;
};

}  // namespace texlista::tools

#endif  // TEXLISTA_TOOLS_RECORD_FILE_H_
