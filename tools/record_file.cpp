/*
 * Wraps the record manager's single call for the data utility. Each RecordFile carries its own
 * position block and a record manager, either given or picked from the installation on Open, and
 * every operation passes that block through Call. The installation's manager is chosen afresh from
 * KIVROOT and its setting whenever one is needed, and cached per root and setting, so one process
 * can see several. SystemPath turns a UTF-8 host path into the code page 850 key the engine wants,
 * and StatusText and LastReason turn a failed call into words for the user.
 */
#include "tools/record_file.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "recordmanager/protocol.h"
#include "platform/environment.h"
#include "session/session_settings.h"
#include "recordmanager/choice/engine_choice.h"
#include "util/cp850.h"

namespace texlista::tools {
namespace rm = recordmanager;

namespace {

// The installation's choice of engine, from the root and the setting as they stand now.
rm::choice::EngineChoice InstallationChoice() {
  const platform::ProcessEnvironment environment;
  return rm::choice::EngineChoice(environment,
                                  session::CompleteDirectory(environment.Get("KIVROOT")));
}

// The files under KIVROOT are the record server's when the installation names one. Chosen anew
// for each Create and Open, and kept, one for each pair of root and setting seen: a command sees
// one pair, the tests that run commands in one process several.
rm::RecordManager& TheRecordManager() {
  // Guards only the map; the choice is computed before the lock is taken, so reading the
  // environment happens outside it.
  static std::mutex mutex;
  // The map is never freed and no entry is ever erased, so each reference this function returns
  // stays valid for the rest of the process.
  static auto* managers = new std::map<std::string, std::unique_ptr<rm::RecordManager>>;
  const rm::choice::EngineChoice choice = InstallationChoice();
  std::lock_guard<std::mutex> guard(mutex);
  // The key joins root and connection setting with a newline. The first lookup of a pair creates
  // an empty slot, which the next line fills, and later lookups of the same pair reuse that
  // manager.
  std::unique_ptr<rm::RecordManager>& manager = (*managers)[choice.Root() + '\n' + choice.Conninfo()];
  if (manager == nullptr) manager = choice.MakeRecordManager();
  return *manager;
}

// The statuses StatusText can put into words; it searches them linearly, so their order does not
// matter.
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

}  // namespace

util::Result<std::string> SystemPath(std::string_view utf8_path) {
  std::string system = util::FromUtf8(utf8_path, '\0');
  // FromUtf8 drops what code page 850 lacks; a round trip that changes the text shows it.
  if (util::ToUtf8(system) != utf8_path) {
    return util::Status::Failure(std::string(utf8_path) +
                                 ": the name has characters outside code page 850");
  }
  // An empty UTF-8 path survives the round trip unchanged, so it is caught only here.
  if (system.empty()) return util::Status::Failure("a file name is empty");
  // Counted in code page 850 bytes, one per character, so the path and its terminating zero fit
  // the 256-byte key buffers that Create and Open fill.
  if (system.size() > kMaxSystemPathLength) {
    return util::Status::Failure(std::string(utf8_path) + ": the name is longer than " +
                                 std::to_string(kMaxSystemPathLength) + " bytes");
  }
  return system;
}

// Builds a fresh choice instead of using a cached manager, so the name follows the root and
// setting as they are at this call.
std::string EngineName(const std::string& file) { return InstallationChoice().Describe(file); }

std::string StatusText(int16_t status) {
  const auto* it = std::find_if(std::begin(kStatusTexts), std::end(kStatusTexts),
                                [status](const auto& entry) { return entry.first == status; });
  // A status missing from the table still shows its number, as "record manager status (N)".
  std::string text = it != std::end(kStatusTexts) ? it->second : "record manager status";
  return text + " (" + std::to_string(status) + ")";
}

// An object built without a manager and never opened falls back to the installation's current
// manager, so Close, Stat or Call on it still reach an engine.
rm::RecordManager& RecordFile::Manager() const {
  return manager_ != nullptr ? *manager_ : TheRecordManager();
}

// Always asks the installation's manager for the current root and setting; a manager given to a
// RecordFile is not consulted.
std::string LastReason() { return TheRecordManager().LastError(); }

RecordFile::~RecordFile() {
  // Only a successful Open sets open_, so an object whose Open failed is not closed here.
  if (open_) Close();
}

int16_t RecordFile::Create(const std::string& system_path, std::string_view specification,
                           rm::RecordManager* manager) {
  // Create keeps no position: the block is a local that is discarded after the call, and no
  // RecordFile is opened.
  std::array<unsigned char, rm::kPositionBlockSize> position_block{};
  std::string data(specification);
  auto length = static_cast<uint32_t>(data.size());
  std::array<char, 256> key{};
  // The key buffer starts zeroed, so the copied name ends with a zero as long as it stays within
  // SystemPath's 254 bytes.
  std::memcpy(key.data(), system_path.data(), system_path.size());
  return (manager != nullptr ? *manager : TheRecordManager()).Call(rm::kOpCreate, position_block.data(), data.data(), &length,
                               key.data(), static_cast<uint8_t>(system_path.size()), -1);
}

int16_t RecordFile::Open(const std::string& system_path, int8_t mode, std::string_view owner) {
  std::string data(owner);
  // The owner goes zero-terminated; an empty owner sends just the zero, a length of 1.
  data += '\0';
  auto length = static_cast<uint32_t>(data.size());
  std::array<char, 256> key{};
  std::memcpy(key.data(), system_path.data(), system_path.size());
  // Clears any position left by an earlier open of this object before the engine fills it.
  position_block_.fill(0);
  // Pins the manager at the first Open, so Close, Stat and Call keep using the engine this file
  // was opened on even if the installation's choice changes later.
  if (manager_ == nullptr) manager_ = &TheRecordManager();
  const int16_t status =
      Manager().Call(rm::kOpOpen, position_block_.data(), data.data(), &length, key.data(),
                            static_cast<uint8_t>(system_path.size()), mode);
  open_ = status == rm::kStatusSuccess;
  return status;
}

int16_t RecordFile::Close() {
  char data = 0;
  uint32_t length = 0;
  std::array<char, 256> key{};
  const int16_t status = Manager().Call(rm::kOpClose, position_block_.data(), &data,
                                               &length, key.data(), 0, 0);
  // Marked closed whatever the status, so the destructor never retries a failed Close.
  open_ = false;
  return status;
}

int16_t RecordFile::Stat(rm::FileSpecification* file_spec) {
  // The file specification's size depends on its segments; grow the buffer until it fits.
  for (std::size_t size = 4096;; size *= 4) {
    std::string data(size, '\0');
    auto length = static_cast<uint32_t>(size);
    std::array<char, 256> key{};
    const int16_t status = Call(rm::kOpStat, data.data(), &length, key.data(), 255, 0);
    if (status == rm::kStatusDataBufferTooShort && size < (std::size_t{1} << 20)) continue;
    if (status != rm::kStatusSuccess) return status;
    // Only the length the engine reports back is decoded, not the rest of the zero-filled buffer.
    if (rm::DecodeSpecification(std::string_view(data).substr(0, length), file_spec) !=
        rm::kStatusSuccess) {
      // A specification that does not decode is reported as an I/O error, the same status used for
      // a damaged file.
      return rm::kStatusIoError;
    }
    return status;
  }
}

int16_t RecordFile::Call(int16_t operation, void* data, uint32_t* data_length, void* key,
                         uint8_t key_length, int8_t key_number) {
  // Every operation on this object shares position_block_, so the engine's current record carries
  // over from one call to the next.
  return Manager().Call(operation, position_block_.data(), data, data_length, key,
                               key_length, key_number);
}

}  // namespace texlista::tools
