// The reads of RecordFiles: by key, by steps along the key, by position, and the lock wait.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "console/message_box.h"
#include "recordmanager/protocol.h"
#include "records/record_files.h"
#include "util/cp850.h"

namespace texlista::records {
namespace rm = recordmanager;
namespace {

// Screen row of the box that is shown while a lock is waited for.
constexpr int kLockMessageRow = 24;
// Each pause between retries is this span times a draw from random_, plus one, rounded to whole
// milliseconds.
constexpr double kLockPauseSpanMs = 10000.0;

// The operations the record manager can lock the record of.
bool TakesLockBias(int16_t operation) {
  // Only these codes get rm::kLockBias added by RunWithLockWait, and only when the slot's lock
  // mode is not kLockNone; any other code is sent unchanged.
  return (operation >= 5 && operation <= 13) || operation == 19 ||
         (operation >= 22 && operation <= 24) || (operation >= 33 && operation <= 35);
}

// What follows the key value in the key area: a search for "greater" must not be held back by
// the padding, nor one for "less" pushed forward by it.
char KeyPadding(int16_t operation) {
  // RunWithLockWait fills the whole key area with this byte before laying the key value over its
  // start.
  switch (operation) {
    case rm::kOpGetGreater:
    case rm::kOpGetGreaterOrEqual:
      return '\0';
    case rm::kOpGetLess:
    case rm::kOpGetLessOrEqual:
      return '\xFF';
    default:
      return ' ';
  }
}

// Indexed by the language's enumerator value, which must be below four; the texts are converted
// from UTF-8 once, on first use.
const std::string& LockMessage(util::Language language) {
  static const std::array<std::string, 4> kTexts = {
      util::FromUtf8("FITXER BLOQUEJAT. ESPEREU UN MOMENT."),
      util::FromUtf8("FICHERO BLOQUEADO. ESPERE UN MOMENTO."),
      util::FromUtf8("FICHEIRO BLOQUEADO. ESPERE UM MOMENTO."),
      util::FromUtf8("FICHÈR BLOQUEJAT. ESPERATZ UN MOMENT."),
  };
  return kTexts[static_cast<std::size_t>(language)];
}

// A record longer than the data buffer still counts as read, so callers report it as success.
int16_t WithoutShortBuffer(int16_t status) {
  return status == rm::kStatusDataBufferTooShort ? int16_t{0} : status;
}

bool LandedOnRecord(int16_t status) {
  return status == 0 || status == rm::kStatusDataBufferTooShort;
}

// Steps send only the bytes before the first zero in the key area, capped at rm::kMaxKeyLength.
uint8_t ContentLength(const std::array<char, kKeyAreaSize>& key) {
  return static_cast<uint8_t>(strnlen(key.data(), rm::kMaxKeyLength));
}

// The record's key as the record manager returned it, as long as the current key value. Taken
// byte for byte: a binary key may hold zero bytes.
void TakeKey(FileSlot& slot, const std::array<char, kKeyAreaSize>& key) {
  slot.KeyValue.assign(key.data(), slot.KeyValue.size());
}

}  // namespace

// Copies the smallest of the record length (a negative one counting as zero), the returned length,
// the buffer size and the caller's area, so a 10-byte area given a 56-byte reply gets 10 bytes and
// nothing past it changes.
void RecordFiles::CopyRecord(FileSlot& slot, const char* data, uint32_t data_length) {
  const std::size_t count = std::min({static_cast<std::size_t>(std::max(slot.RecordLength, 0)),
                                      static_cast<std::size_t>(data_length), kDataBufferSize,
                                      slot.RecordArea.size()});
  std::memcpy(slot.RecordArea.data(), data, count);
}

void RecordFiles::ShowLockMessage() {
  std::string message = LockMessage(settings_.Language());
  console::MessageBox(screen_, kLockMessageRow, message);
}

// Sends the operation, biased where it applies, and repeats it only while the record or file is
// locked and the slot is in lock-and-wait mode. In any other mode a lock status goes straight back
// to the caller. Record area and key value are updated after every attempt.
int16_t RecordFiles::RunWithLockWait(int16_t slot_number, int16_t operation) {
  FileSlot& slot = SlotOf(slot_number);
  const int16_t issued = slot.LockMode != kLockNone && TakesLockBias(operation)
                             ? static_cast<int16_t>(operation + rm::kLockBias)
                             : operation;
  const std::size_t record_bytes =
      std::min(static_cast<std::size_t>(std::max(slot.RecordLength, 0)), kDataBufferSize);
  int attempts = 0;
  int16_t status = 0;
  for (;;) {
    // The box opens just before the second attempt; attempts is capped at 2, so it opens only once
    // however long the wait.
    if (attempts == 1) ShowLockMessage();
    // Loaded from the record area, so a read that returns nothing leaves the area as it was.
    std::array<char, kDataBufferSize> data;
    data.fill(' ');
    std::memcpy(data.data(), slot.RecordArea.data(), std::min(record_bytes, slot.RecordArea.size()));
    uint32_t length = static_cast<uint32_t>(record_bytes);
    std::array<char, kKeyAreaSize> key;
    // An 8-byte key for a greater search is followed by zero bytes, one for a less search by 0xFF
    // bytes.
    key.fill(KeyPadding(issued));
    std::memcpy(key.data(), slot.KeyValue.data(), slot.KeyValue.size());

    status = manager_.Call(issued, slot.PositionBlock.data(), data.data(), &length, key.data(),
                           static_cast<uint8_t>(slot.KeyValue.size()),
                           static_cast<int8_t>(slot.KeyNumber));
    CopyRecord(slot, data.data(), length);
    TakeKey(slot, key);
    if ((status != rm::kStatusRecordLocked && status != rm::kStatusFileInUse) ||
        slot.LockMode != kLockAndWait) {
      break;
    }
    // Draws of 0, 0.25 and 0.99999999 give pauses of 1, 2501 and 10001 ms.
    screen_.Console.Sleep(static_cast<int>(std::lround(kLockPauseSpanMs * random_() + 1.0)));
    attempts = std::min(attempts + 1, 2);
  }
  // A nonzero count means the box was opened, so exactly one window is closed.
  if (attempts != 0) screen_.Windows.PopWindow();
  return status;
}

// The key length is looked up first, so an unknown key number returns kStatusNoSuchKey before the
// slot's key number or value changes.
int16_t RecordFiles::FindRecordByKey(int16_t file_number, int16_t key_number,
                                     std::string_view key_text, int16_t mode) {
  const int16_t slot = FindFileSlot(file_number);
  if (slot <= 0) return kStatusNotOpen;
  const int16_t key_length = StatRecordFile(file_number, key_number).KeyLength;
  if (key_length <= 0) return kStatusNoSuchKey;
  FileSlot& file = SlotOf(slot);
  file.KeyNumber = key_number;
  // The text is cut to the key length and zero-padded: for an 8-byte key, "T" becomes T and seven
  // zero bytes, and "TEXT0123456" becomes TEXT0123.
  file.KeyValue = std::string(key_text.substr(0, static_cast<std::size_t>(key_length)));
  file.KeyValue.resize(std::min(static_cast<std::size_t>(key_length), std::size_t{rm::kMaxKeyLength}), '\0');
  // Mode 0 asks for an exact match, a positive mode for the first key at or after, a negative mode
  // for the last key at or before.
  const int16_t operation = mode == 0  ? rm::kOpGetEqual
                            : mode > 0 ? rm::kOpGetGreaterOrEqual
                                       : rm::kOpGetLessOrEqual;
  return WithoutShortBuffer(RunWithLockWait(slot, operation));
}

// A plain, unlocked step: its reply data is discarded, and only the key area the caller passes in
// is updated.
void RecordFiles::Step(FileSlot& slot, int16_t operation, std::array<char, kKeyAreaSize>& key,
                       int16_t& status) {
  std::array<char, kDataBufferSize> data{};
  uint32_t length = kDataBufferSize;
  status = WithoutShortBuffer(manager_.Call(operation, slot.PositionBlock.data(), data.data(),
                                            &length, key.data(), ContentLength(key),
                                            static_cast<int8_t>(slot.KeyNumber)));
}

// Moves |count| records along the current key. All but the last go through Step; the last goes
// through RunWithLockWait, so count 3 gives two plain reads and one that may lock and fills the
// record area.
int16_t RecordFiles::MoveRecords(int16_t file_number, int16_t count) {
  const int16_t slot = FindFileSlot(file_number);
  if (slot <= 0) return kStatusNotOpen;
  if (count == 0) return 0;
  FileSlot& file = SlotOf(slot);
  const int16_t operation = count > 0 ? rm::kOpGetNext : rm::kOpGetPrevious;
  int steps = std::abs(static_cast<int>(count));
  int16_t status = 0;
  // The records passed over are neither locked nor copied: only the one arrived at is.
  std::array<char, kKeyAreaSize> key{};
  for (; steps > 1 && status == 0; --steps) {
    Step(file, operation, key, status);
    if (status == 0) TakeKey(file, key);
  }
  // A failed step ends the move with its status and leaves the record area as it was.
  if (status != 0) return status;
  return WithoutShortBuffer(RunWithLockWait(slot, operation));
}

// Position 0 asks for the current record's physical position, with 0 returned on failure; any
// other value reads the record at that position.
int32_t RecordFiles::RecordPosition(int16_t file_number, int32_t position) {
  const int16_t slot = FindFileSlot(file_number);
  if (slot <= 0) return 0;
  FileSlot& file = SlotOf(slot);
  std::array<char, kDataBufferSize> data{};
  uint32_t length = kDataBufferSize;
  std::array<char, kKeyAreaSize> key{};
  if (position == 0) {
    const int16_t status = manager_.Call(rm::kOpGetPosition, file.PositionBlock.data(),
                                         data.data(), &length, key.data(), 0, 0);
    if (status != 0) return 0;
    uint32_t found = 0;
    // Low byte first: bytes 78 56 34 12 give 0x12345678.
    for (int i = 3; i >= 0; --i) found = found << 8 | static_cast<uint8_t>(data[static_cast<std::size_t>(i)]);
    return static_cast<int32_t>(found);
  }
  const auto raw = static_cast<uint32_t>(position);
  // Written low byte first into the data area: 0x01020304 goes as 04 03 02 01.
  for (std::size_t i = 0; i < 4; ++i) data[i] = static_cast<char>(raw >> (8 * i) & 0xFF);
  const int16_t status =
      manager_.Call(rm::kOpGetDirect, file.PositionBlock.data(), data.data(), &length, key.data(),
                    0, static_cast<int8_t>(file.KeyNumber));
  // On failure the status is returned, and neither the key nor the record area changes.
  if (!LandedOnRecord(status)) return status;
  TakeKey(file, key);
  CopyRecord(file, data.data(), length);
  return 0;
}

// Returns -1 if, after count steps from the current record, the key reached is still on the near
// side of bound. Otherwise it returns 0. The slot's key value is untouched because the steps work
// on a copy.
int16_t RecordFiles::RangeLookAhead(int16_t file_number, int16_t count, std::string_view bound) {
  const int16_t slot = FindFileSlot(file_number);
  if (slot <= 0) return 0;
  FileSlot& file = SlotOf(slot);
  // When no position is known this is 0, and nothing is restored afterwards.
  const int32_t position = RecordPosition(file_number, 0);

  std::array<char, kKeyAreaSize> key{};
  std::memcpy(key.data(), file.KeyValue.data(), file.KeyValue.size());
  const int16_t operation = count >= 0 ? rm::kOpGetNext : rm::kOpGetPrevious;
  int16_t status = 0;
  for (int steps = std::abs(static_cast<int>(count)); steps > 0 && status == 0; --steps) {
    Step(file, operation, key, status);
  }
  // Only as many key bytes as the bound holds are put in collation form; the bound itself is
  // compared as given.
  const std::string reached =
      CollationForm(std::string_view(key.data(), std::min(bound.size(), kKeyAreaSize)),
                    file_number);
  // A key equal to the bound counts as within in either direction.
  const bool within = count < 0 ? std::string_view(reached) >= bound
                                : std::string_view(reached) <= bound;
  if (position != 0) RecordPosition(file_number, position);
  return status == 0 && within ? -1 : 0;
}

// The text comes back unchanged if the file is not open or the slot's key number is outside the
// specification's keys.
std::string RecordFiles::CollationForm(std::string_view key_text, int16_t file_number) {
  const int16_t slot = FindFileSlot(file_number);
  if (slot <= 0) return std::string(key_text);
  const rm::FileSpecification& file = Slot(slot).Specification;
  const int16_t key = Slot(slot).KeyNumber;
  if (key < 0 || key >= static_cast<int>(file.Keys.size())) return std::string(key_text);
  return rm::CollationForm(file, file.Keys[static_cast<std::size_t>(key)], std::string(key_text));
}

std::string RecordFiles::CurrentCollationForm(int16_t file_number) {
  const int16_t slot = FindFileSlot(file_number);
  if (slot <= 0) return {};
  return CollationForm(Slot(slot).KeyValue, file_number);
}

// Letters apply in order: D, A and B, in either case, set no locking, lock-and-wait and
// lock-without-wait. + saves the current mode, and - restores the last mode saved for this slot.
// Other characters are ignored.
int16_t RecordFiles::SetLockMode(int16_t file_number, std::string_view letters) {
  const int16_t slot = FindFileSlot(file_number);
  if (slot <= 0) return kStatusNotOpen;
  FileSlot& file = SlotOf(slot);
  for (char letter : letters) {
    switch (letter) {
      case 'D': case 'd': file.LockMode = kLockNone; break;
      case 'A': case 'a': file.LockMode = kLockAndWait; break;
      case 'B': case 'b': file.LockMode = kLockNoWait; break;
      case '+':
        // Each save pushes two bytes, the slot number and then the mode, with pairs from different
        // files interleaved.
        lock_mode_stack_.push_back(static_cast<char>(slot));
        lock_mode_stack_.push_back(static_cast<char>(file.LockMode));
        break;
      case '-':
        // Searches from the top for this slot's latest pair and removes only that pair; with none
        // saved, the mode stays.
        for (std::size_t end = lock_mode_stack_.size(); end >= 2; end -= 2) {
          if (lock_mode_stack_[end - 2] == static_cast<char>(slot)) {
            file.LockMode = static_cast<int16_t>(lock_mode_stack_[end - 1]);
            lock_mode_stack_.erase(end - 2, 2);
            break;
          }
        }
        break;
      default:
        break;
    }
  }
  return 0;
}

}  // namespace texlista::records
