// Helpers for the engine's tests: building specifications and calling the engine with buffers
// sized as the program sizes them.
#ifndef TEXLISTA_RECORDMANAGER_ENGINE_TEST_UTIL_H_
#define TEXLISTA_RECORDMANAGER_ENGINE_TEST_UTIL_H_

#include <array>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>

#include "recordmanager/protocol.h"
#include "recordmanager/sqlite/engine_record_manager.h"

namespace texlista::recordmanager::testing {

// Runs `body` in a forked child, which then waits to be killed: what it locked there is held by
// another process until then. Returns the child's pid (-1 when fork failed); `ready` says whether
// `body` succeeded in the child.
inline pid_t StartHoldingChild(const std::function<bool()>& body, bool* ready) {
  *ready = false;
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const char ok = body() ? 'y' : 'n';
    (void)!write(fds[1], &ok, 1);
    pause();
    _exit(0);
  }
  close(fds[1]);
  char ok = 0;
  *ready = pid > 0 && read(fds[0], &ok, 1) == 1 && ok == 'y';
  close(fds[0]);
  return pid;
}

using SegmentSpec = Segment;

// A file specification; `keys` lists each key's segments.
inline std::string Specification(uint16_t record_length, const std::vector<std::vector<SegmentSpec>>& keys,
                                 const std::string& alternate = {}, uint16_t page_size = 1024) {
  return EncodeSpecification(MakeSpecification(record_length, keys, page_size, alternate, "ALTTABLE"));
}

// One position block and the buffers of one call.
struct Block {
  std::array<uint8_t, kPositionBlockSize> bytes{};
  std::string key = std::string(255, '\0');
  uint32_t length = 0;
  RecordManager* manager = nullptr;  // null: the process's engine (RecordManagerCall)

  int16_t Call(int16_t op, std::string& data, int8_t key_number = 0, uint8_t key_length = 255) {
    length = static_cast<uint32_t>(data.size());
    if (manager != nullptr) {
      return manager->Call(op, bytes.data(), data.data(), &length, key.data(), key_length, key_number);
    }
    const int16_t status = sqlite::RecordManagerCall(op, bytes.data(), data.data(), &length, key.data(),
                                             key_length, key_number);
    return status;
  }
  int16_t Open(const std::string& path, int8_t mode = 0, std::string owner = "") {
    key = path;
    key.resize(255, '\0');
    owner.push_back('\0');
    return Call(kOpOpen, owner, mode, static_cast<uint8_t>(path.size()));
  }
  int16_t Create(const std::string& path, std::string file_spec, int8_t mode = -1) {
    key = path;
    key.resize(255, '\0');
    file_spec.resize(1536, ' ');
    return Call(kOpCreate, file_spec, mode, static_cast<uint8_t>(path.size()));
  }
  int16_t Close() {
    std::string none;
    return Call(kOpClose, none);
  }
  int16_t Insert(const std::string& record, int8_t key_number = 0) {
    std::string data = record;
    return Call(kOpInsert, data, key_number);
  }
  // A get; `record` receives the data (1536-byte buffer unless `size` says otherwise).
  int16_t Get(int16_t op, int8_t key_number, std::string* record, const std::string& key_in = {},
              size_t size = 1536) {
    if (!key_in.empty()) {
      key = key_in;
      key.resize(255, '\0');
    }
    std::string data(size, '\0');
    const int16_t status = Call(op, data, key_number, static_cast<uint8_t>(key_in.size()));
    if (record != nullptr) *record = data.substr(0, length);
    return status;
  }
};

// The four-key file of the engine suites: records of 12 bytes: 0-1 a little-endian number
// (binary key 0, unique), 2-5 a name (case-insensitive, duplicates: key 1), 6 a grade
// (descending, duplicates: key 2), 7-8 a code under the alternate table, which ranks '9' first
// (duplicates: key 3), 9-11 padding.
namespace four_keys {

inline std::string AlternateTable() {
  std::string table(256, '\0');
  for (int i = 0; i < 256; ++i) table[i] = char(i);
  table['9'] = 1;
  return table;
}

inline std::string FileSpec() {
  return Specification(12, {{{1, 2, kSegmentBinary}},
                            {{3, 4, kSegmentDuplicates | kSegmentCaseInsensitive | kSegmentModifiable}},
                            {{7, 1, kSegmentDuplicates | kSegmentDescending}},
                            {{8, 2, kSegmentDuplicates | kSegmentAlternate}}},
                       AlternateTable());
}

inline std::string Record(uint16_t number, const std::string& name, char grade, const std::string& code) {
  std::string r;
  r.push_back(char(number & 0xFF));
  r.push_back(char(number >> 8));
  r += name + grade + code + "...";
  return r;
}

// The six records the suites start from, at positions 1 to 6 in this order.
inline std::vector<std::string> Records() {
  return {Record(300, "pere", 'B', "12"), Record(2, "ANNA", 'A', "90"), Record(256, "Pere", 'C', "12"),
          Record(1, "\x82mil", 'B', "99"),  // 0x82 is é; it upper-cases to 0x90, after the letters
          Record(7, "anna", 'B', "12"), Record(9, "PERE", 'A', "55")};
}

}  // namespace four_keys

}  // namespace texlista::recordmanager::testing

#endif  // TEXLISTA_RECORDMANAGER_ENGINE_TEST_UTIL_H_
