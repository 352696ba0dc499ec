#include "tools/record_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "recordmanager/record_manager_call.h"
#include "util/cp850.h"

namespace texlista::tools {
namespace rm = recordmanager;

namespace {

constexpr std::pair<int16_t, const char*> kStatusTexts[] = {
    {rm::kStatusSuccess, "success"},
    {rm::kStatusInvalidOperation, "invalid operation"},
    {rm::kStatusIoError, "I/O error, or the file is damaged"},
    {rm::kStatusFileNotOpen, "the file is not open"},
    {rm::kStatusKeyNotFound, "key value not found"},
    {rm::kStatusDuplicateKey, "duplicate key value"},
    {rm::kStatusInvalidKeyNumber, "invalid key number"},
    {rm::kStatusDifferentKeyNumber, "different key number"},
    {rm::kStatusNoCurrentRecord, "no current record"},
    {rm::kStatusEndOfFile, "end of file"},
    {rm::kStatusFileNotFound, "file not found"},
    {rm::kStatusDataBufferTooShort, "data buffer too short"},
    {rm::kStatusInvalidPageSize, "invalid page size or file flags"},
    {rm::kStatusCreateFailed, "the file could not be created"},
    {rm::kStatusInvalidKeyPosition, "invalid key position"},
    {rm::kStatusInvalidRecordLength, "invalid record length"},
    {rm::kStatusInvalidKeyLength, "invalid key length"},
    {rm::kStatusNotARecordFile, "not a record file"},
    {rm::kStatusNoRecordAtPosition, "no record at that position"},
    {rm::kStatusAccessDenied, "the file is read-only, or access is denied"},
    {rm::kStatusWrongOwner, "wrong owner name"},
    {rm::kStatusFileExists, "the file exists already"},
    {rm::kStatusRecordLocked, "the record is locked by another user"},
    {rm::kStatusFileInUse, "the file is held by another user"},
};

uint16_t Word(std::string_view bytes, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               static_cast<uint8_t>(bytes[at + 1]) << 8);
}

uint32_t DoubleWord(std::string_view bytes, std::size_t at) {
  return Word(bytes, at) | static_cast<uint32_t>(Word(bytes, at + 2)) << 16;
}

constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kSegmentSize = 16;
constexpr std::size_t kCollatingSize = 265;
constexpr std::size_t kCollatingNameSize = 8;

}  // namespace

std::optional<std::string> SystemPath(std::string_view utf8_path) {
  std::string system = util::FromUtf8(utf8_path, '\0');
  // FromUtf8 drops what code page 850 lacks; a round trip that changes the text shows it.
  if (util::ToUtf8(system) != utf8_path) return std::nullopt;
  if (system.empty() || system.size() > kMaxSystemPathLength) return std::nullopt;
  return system;
}

std::string StatusText(int16_t status) {
  const auto* it = std::find_if(std::begin(kStatusTexts), std::end(kStatusTexts),
                                [status](const auto& entry) { return entry.first == status; });
  std::string text = it != std::end(kStatusTexts) ? it->second : "record manager status";
  return text + " (" + std::to_string(status) + ")";
}

std::optional<FileSpec> ParseFileSpec(std::string_view bytes, std::string* error) {
  if (bytes.size() < kHeaderSize) {
    *error = "the file specification is shorter than its 16-byte header";
    return std::nullopt;
  }
  FileSpec file_spec;
  file_spec.RecordLength = Word(bytes, 0);
  file_spec.PageSize = Word(bytes, 2);
  const uint16_t key_count = Word(bytes, 4);
  file_spec.Records = DoubleWord(bytes, 6);
  file_spec.FileFlags = Word(bytes, 10);
  std::size_t at = kHeaderSize;
  bool alternate = false;
  for (uint16_t key = 0; key < key_count; ++key) {
    std::vector<SegmentSpec> segments;
    do {
      if (at + kSegmentSize > bytes.size()) {
        *error = "the file specification ends inside key " + std::to_string(key);
        return std::nullopt;
      }
      segments.push_back({Word(bytes, at), Word(bytes, at + 2), Word(bytes, at + 4),
                          DoubleWord(bytes, at + 6)});
      alternate = alternate || (segments.back().Flags & kSegmentAlternate) != 0;
      at += kSegmentSize;
    } while (segments.back().Flags & kSegmentNextInKey);
    file_spec.Keys.push_back(std::move(segments));
  }
  if (alternate) {
    if (at + kCollatingSize > bytes.size()) {
      *error = "the file specification ends inside its collating sequence";
      return std::nullopt;
    }
    file_spec.CollatingName = std::string(bytes.substr(at + 1, kCollatingNameSize));
    file_spec.CollatingName.erase(file_spec.CollatingName.find_last_not_of(std::string(" \0", 2)) + 1);
  }
  return file_spec;
}

RecordFile::~RecordFile() {
  if (open_) Close();
}

int16_t RecordFile::Create(const std::string& system_path, std::string_view specification) {
  std::array<unsigned char, 128> position_block{};
  std::string data(specification);
  auto length = static_cast<uint32_t>(data.size());
  std::array<char, 256> key{};
  std::memcpy(key.data(), system_path.data(), system_path.size());
  return rm::RecordManagerCall(rm::kOpCreate, position_block.data(), data.data(), &length,
                               key.data(), static_cast<uint8_t>(system_path.size()), -1);
}

int16_t RecordFile::Open(const std::string& system_path, int8_t mode, std::string_view owner) {
  std::string data(owner);
  data += '\0';
  auto length = static_cast<uint32_t>(data.size());
  std::array<char, 256> key{};
  std::memcpy(key.data(), system_path.data(), system_path.size());
  position_block_.fill(0);
  const int16_t status =
      rm::RecordManagerCall(rm::kOpOpen, position_block_.data(), data.data(), &length, key.data(),
                            static_cast<uint8_t>(system_path.size()), mode);
  open_ = status == rm::kStatusSuccess;
  return status;
}

int16_t RecordFile::Close() {
  char data = 0;
  uint32_t length = 0;
  std::array<char, 256> key{};
  const int16_t status = rm::RecordManagerCall(rm::kOpClose, position_block_.data(), &data,
                                               &length, key.data(), 0, 0);
  open_ = false;
  return status;
}

int16_t RecordFile::Stat(FileSpec* file_spec) {
  // The file specification's size depends on its segments; grow the buffer until it fits.
  for (std::size_t size = 4096;; size *= 4) {
    std::string data(size, '\0');
    auto length = static_cast<uint32_t>(size);
    std::array<char, 256> key{};
    const int16_t status = Call(rm::kOpStat, data.data(), &length, key.data(), 255, 0);
    if (status == rm::kStatusDataBufferTooShort && size < (std::size_t{1} << 20)) continue;
    if (status != rm::kStatusSuccess) return status;
    std::string error;
    auto parsed = ParseFileSpec(std::string_view(data).substr(0, length), &error);
    if (!parsed) return rm::kStatusIoError;
    *file_spec = std::move(*parsed);
    return status;
  }
}

int16_t RecordFile::Call(int16_t operation, void* data, uint32_t* data_length, void* key,
                         uint8_t key_length, int8_t key_number) {
  return rm::RecordManagerCall(operation, position_block_.data(), data, data_length, key,
                               key_length, key_number);
}

}  // namespace texlista::tools
