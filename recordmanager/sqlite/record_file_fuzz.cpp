// Arbitrary bytes as a record file (libFuzzer changes the bytes of valid small files): the
// engine opens it read-only and reads every record by every key, and the data utility saves it.
// Whatever the damage, nothing crashes, and a save that succeeds holds as many records as the
// file says it holds: damage is refused (status 2, 30...) or reported, never passed off as a
// shorter file. The engine's own walk ends with the damaged-file status where it stops short of
// the key's far end; an index that lost rows and stays in order is seen only by the save's count.
// A changed byte of a record outside its keys is left to the check's record checksums.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "recordmanager/protocol.h"
#include "recordmanager/sqlite/engine_record_manager.h"
#include "tools/recfile.h"
#include "tools/sequential_file.h"

namespace {

namespace rm = texlista::recordmanager;

struct Block {
  std::array<uint8_t, rm::kPositionBlockSize> bytes{};
  std::string key = std::string(255, '\0');

  int16_t Call(int16_t op, std::string& data, int8_t key_number, uint8_t key_length = 255) {
    auto length = static_cast<uint32_t>(data.size());
    const int16_t status = rm::sqlite::RecordManagerCall(op, bytes.data(), data.data(), &length,
                                                         key.data(), key_length, key_number);
    data.resize(length);
    return status;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("record_file_fuzz." + std::to_string(::getpid()));
  static const std::string path = (folder / "FILE.DAT").string();
  std::filesystem::create_directories(folder);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  Block block;
  block.key.replace(0, path.size(), path);
  std::string none(1, '\0');
  if (block.Call(rm::kOpOpen, none, rm::kOpenReadOnly, static_cast<uint8_t>(path.size())) != 0) {
    return 0;
  }
  std::string stat(4096, '\0');
  if (block.Call(rm::kOpStat, stat, 0) == 0) {
    rm::FileSpecification file;
    if (rm::DecodeSpecification(stat, &file) != 0) std::abort();
    for (int8_t key = 0; key < static_cast<int8_t>(file.Keys.size()); ++key) {
      uint32_t read = 0;
      int16_t status = 0;
      for (int16_t op = rm::kOpGetFirst; status == 0 && read <= file.Records + 1; op = rm::kOpGetNext) {
        std::string record(4096, '\0');
        status = block.Call(op, record, key);
        if (status == 0) {
          ++read;
          if (record.size() != file.RecordLength) std::abort();
        }
      }
    }
    std::string close;
    (void)block.Call(rm::kOpClose, close, 0);
    const std::string saved = (folder / "saved.seq").string();
    std::remove(saved.c_str());
    std::ostringstream out;
    std::ostringstream err;
    texlista::tools::RecfileIo io{out, err};
    if (texlista::tools::RunRecfile({"save", path, saved}, io) == texlista::tools::kExitOk) {
      std::ifstream in(saved, std::ios::binary);
      texlista::tools::SequentialReader reader(in, rm::kMaxRecordLength);
      std::string record;
      uint32_t records = 0;
      for (auto next = reader.Next(&record); next.ok() && *next; next = reader.Next(&record)) ++records;
      if (records != file.Records) {
        std::fprintf(stderr, "saved %u records, the file says %u\n", records, file.Records);
        std::abort();
      }
    }
    return 0;
  }
  std::string close;
  (void)block.Call(rm::kOpClose, close, 0);
  return 0;
}
