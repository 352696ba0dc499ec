#include "records/record_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "console/message_box.h"
#include "platform/exit_message.h"
#include "platform/files.h"
#include "recordmanager/protocol.h"
#include "util/cp850.h"
#include "util/text.h"

namespace texlista::records {
namespace rm = recordmanager;
namespace {

// How many creates may find the file made meanwhile by someone else before the open fails.
constexpr int kMaxLostCreations = 3;
constexpr std::size_t kOwnerBufferSize = 5;
constexpr int kFatalMessageRow = 12;

bool IsNameSeparator(char c) { return c == ':' || c == '\\' || c == '/'; }

const std::string& FatalOpenText(util::Language language) {
  static const std::array<std::string, 4> kTexts = {
      util::FromUtf8("NO ES POT ACCEDIR AL FITXER "),
      util::FromUtf8("NO SE PUEDE ACCEDER AL FICHERO "),
      util::FromUtf8("NOM SE PODE ACEDER AO FICHEIRO "),
      util::FromUtf8("NON SE PÒT ACCEDIR ATH FICHÈR "),
  };
  return kTexts[static_cast<std::size_t>(language)];
}

uint16_t LittleEndianWord(std::string_view bytes) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) |
                               static_cast<uint8_t>(bytes[1]) << 8);
}

// The path as the record manager takes it: zero-terminated in a key area.
std::array<char, kKeyAreaSize> PathKey(const std::string& path) {
  std::array<char, kKeyAreaSize> key{};
  std::memcpy(key.data(), path.data(), std::min(path.size(), kMaxPathLength));
  return key;
}

}  // namespace

RecordFileName SplitRecordFileName(std::string_view name) {
  RecordFileName parts{"", std::string(name), ".dat"};
  std::size_t end = name.size();  // one past the base name's last character
  for (std::size_t i = name.size(); i-- > 0;) {
    if (IsNameSeparator(name[i])) {
      parts.Directory = std::string(name.substr(0, i + 1));
      parts.Base = std::string(name.substr(i + 1, end - (i + 1)));
      break;
    }
    if (name[i] == '.') {
      parts.Base = std::string(name.substr(0, i));
      parts.Extension = std::string(name.substr(i));
      end = i;
    }
  }
  return parts;
}

RecordFiles::RecordFiles(recordmanager::RecordManager& manager, console::Screen& screen,
                         const session::SessionSettings& settings)
    : manager_(manager), screen_(screen), settings_(settings) {
  random_ = [generator = std::mt19937(std::random_device{}())]() mutable {
    return static_cast<double>(generator()) / 4294967296.0;  // 32-bit draws: never 1
  };
  end_program_ = [](int exit_code) { std::exit(exit_code); };
}

int16_t RecordFiles::FindFileSlot(int16_t file_number) const {
  int16_t free_slot = 0;
  for (int16_t slot = 1; slot <= kSlotCount; ++slot) {
    const int16_t number = Slot(slot).FileNumber;
    if (number == file_number) return slot;
    if (number == 0) free_slot = static_cast<int16_t>(-slot);
  }
  return free_slot;
}

int16_t RecordFiles::OpenRecordFile(int16_t file_number, std::string_view name,
                                    std::span<char> record_area) {
  const int16_t found = FindFileSlot(file_number);
  if (found > 0) return kStatusAlreadyOpen;
  if (found == 0) return kStatusTableFull;
  FileSlot& slot = SlotOf(static_cast<int16_t>(-found));
  slot = FileSlot{};
  slot.FileNumber = file_number;
  slot.RecordArea = record_area;

  const RecordFileName parts = SplitRecordFileName(name);
  std::string path = parts.Directory + parts.Base + parts.Extension;
  if (path.size() > kMaxPathLength) path.resize(kMaxPathLength);
  slot.Path = path;

  int16_t status = OpenOrCreate(slot, path, parts.Base);
  if (status == 0) {
    // A file that cannot say how long its records are cannot be read safely.
    status = Stat(slot);
  }
  if (status != 0) {
    // The slot never held an open file; giving it back keeps the table truthful even when
    // end_program returns, or the close-all of the fatal path fails.
    slot = FileSlot{};
    FailOpen(name, status);
    return status;
  }
  slot.RecordLength = slot.Specification.RecordLength;
  slot.KeyValue.assign(slot.Specification.Keys.front().Length, '\0');
  return 0;
}

int16_t RecordFiles::OpenOrCreate(FileSlot& slot, const std::string& path,
                                  std::string_view base) {
  int creations_lost = 0;
  for (;;) {
    std::array<char, kOwnerBufferSize> owner{};
    settings_.OwnerName.copy(owner.data(), kOwnerBufferSize - 1);
    uint32_t length = kOwnerBufferSize;
    std::array<char, kKeyAreaSize> key = PathKey(path);
    const int16_t status =
        manager_.Call(rm::kOpOpen, slot.PositionBlock.data(), owner.data(), &length, key.data(),
                      static_cast<uint8_t>(path.size()), rm::kOpenNormal);
    if (status == rm::kStatusFileInUse) {
      screen_.Console.Sleep(kOpenRetryMs);
      continue;
    }
    if (status != rm::kStatusFileNotFound) return status;
    const int16_t created = CreateFromDefinition(slot, path, base);
    // Another workstation created the file between our open and our create: it is there now,
    // so open it. Bounded, in case the record manager keeps saying both "missing" and "exists".
    if (created == rm::kStatusFileExists && ++creations_lost < kMaxLostCreations) continue;
    if (created != 0) return created;
  }
}

int16_t RecordFiles::CreateFromDefinition(FileSlot& slot, const std::string& path,
                                          std::string_view base) {
  // Creating from a definition that is missing or cut short would leave a file with a blank
  // layout in place for every program of the suite; the file stays "not found" instead.
  const util::Result<std::string> definition =
      platform::ReadFile(settings_.RootDir + "ddf\\" + std::string(base) + ".xdf");
  if (!definition.ok() || definition->size() < 2) return rm::kStatusFileNotFound;
  const std::size_t length = LittleEndianWord(*definition);
  if (definition->size() < 2 + length) return rm::kStatusFileNotFound;

  std::string layout(kDataBufferSize, ' ');
  layout.replace(0, std::min(length, kDataBufferSize), *definition, 2,
               std::min(length, kDataBufferSize));
  uint32_t data_length = kDataBufferSize;
  std::array<char, kKeyAreaSize> key = PathKey(path);
  return manager_.Call(rm::kOpCreate, slot.PositionBlock.data(), layout.data(), &data_length,
                       key.data(), static_cast<uint8_t>(path.size()), -1);
}

int16_t RecordFiles::Stat(FileSlot& slot) {
  std::string layout(kDataBufferSize, ' ');
  uint32_t length = kDataBufferSize;
  std::array<char, kKeyAreaSize> key;
  key.fill(' ');
  key[kMaxPathLength] = '\0';
  const int16_t status = manager_.Call(rm::kOpStat, slot.PositionBlock.data(), layout.data(),
                                       &length, key.data(), kMaxPathLength, 0);
  if (status != 0) return status;
  layout.resize(std::min<std::size_t>(length, kDataBufferSize));
  return rm::DecodeSpecification(layout, &slot.Specification) == rm::kStatusSuccess
             ? int16_t{rm::kStatusSuccess}
             : int16_t{rm::kStatusIoError};
}

FileStatistics RecordFiles::StatRecordFile(int16_t file_number, int16_t key_number) {
  const int16_t slot = FindFileSlot(file_number);
  if (slot <= 0) return {};
  const rm::FileSpecification& file = Slot(slot).Specification;
  const bool known = key_number >= 0 && key_number < static_cast<int>(file.Keys.size());
  return {known ? static_cast<int16_t>(file.Keys[static_cast<std::size_t>(key_number)].Length)
                : int16_t{0},
          file.RecordLength};
}

int16_t RecordFiles::CloseAllRecordFiles() {
  FileSlot& lender = SlotOf(0);
  lender.PositionBlock.fill(' ');
  uint32_t length = 0;
  char data = 0;
  std::array<char, kKeyAreaSize> key{};
  const int16_t status =
      manager_.Call(rm::kOpReset, lender.PositionBlock.data(), &data, &length, key.data(), 0, 0);
  lender.PositionBlock.fill('\0');
  if (status != 0) return status;
  for (int slot = 1; slot <= kSlotCount; ++slot) SlotOf(static_cast<int16_t>(slot)) = FileSlot{};
  // The saved modes named slots that are free now and will hold other files.
  lock_mode_stack_.clear();
  return 0;
}

void RecordFiles::FailOpen(std::string_view name, int16_t status) {
  std::string message = FatalOpenText(settings_.Language()) + std::string(name) + " (" +
                        std::to_string(status) + ")";
  // A record server says why it refused (a permission, a connection lost); whoever keeps the
  // server needs those words, the status alone does not tell them what to change.
  if (const std::string reason = manager_.LastError(); !reason.empty()) {
    message += ": " + util::FromUtf8(reason);
  }
  // The box wraps its text in place, padding lines with blanks; standard error gets it whole.
  const std::string exit_message = "texlista: " + util::ToUtf8(util::TrimTrailingBlanks(message));
  console::Console& console = screen_.Console;
  console::MessageBox(screen_, kFatalMessageRow, message);
  console.Beep();
  console.FlushInput();
  for (;;) {
    const console::InputEvent event = console.NextInputEvent();
    if (event.Kind == console::InputEvent::Type::kKey) break;
    if (event.Kind == console::InputEvent::Type::kNone) console.WaitForInput(-1);
  }
  screen_.Windows.PopWindow();
  CloseAllRecordFiles();
  platform::SetExitMessage(exit_message);
  end_program_(kFatalExitCode);
}

}  // namespace texlista::records
