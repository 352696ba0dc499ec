// The record files of the program: the table of files open in the record manager and the reads
// that copy records into the callers' record variables.
//
// The program opens its few record files once, under file numbers of its own choosing, and keeps
// them open for the whole run; there is no way to close one file alone, only all of them
// (CloseAllRecordFiles). Each open file has a FileSlot: the record manager's position block, the
// file's specification as Stat gave it at Open (a file's layout does not change while it is
// open, so reads never ask again), the caller's record variable (RecordArea), the current key
// and key value, and the lock mode. The program only reads: nothing here inserts, updates or
// deletes records.
//
// Invariants: a FileNumber other than 0 stands in at most one slot; a slot with FileNumber 0
// holds no open file; files take the free slots from 40 downward.
//
// Ownership: a RecordFiles holds references to the record manager, the screen and the session
// settings, which must outlive it, and views of the callers' record variables, which must live as
// long as their files are open (until CloseAllRecordFiles). One per process, built by start-up;
// tests build their own over a recording record manager and a memory console. One thread.
//
// Waiting: opening a file that another program holds retries every 3000 ms without limit, and a
// read in lock mode A retries a locked record after random pauses of 1 to 10001 ms, showing a
// message from the second attempt on. Neither wait reads the keyboard or can be cancelled.
//
// A file that can neither be opened nor created is the program's one fatal error: the operator
// is told, a key is awaited, all record files are closed and the program ends (end_program).
#ifndef TEXLISTA_RECORDS_RECORD_FILES_H_
#define TEXLISTA_RECORDS_RECORD_FILES_H_

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "recordmanager/protocol.h"
#include "recordmanager/record_manager.h"
#include "session/session_settings.h"

namespace texlista::records {

inline constexpr int kSlotCount = 40;
inline constexpr std::size_t kDataBufferSize = 1536;
inline constexpr std::size_t kKeyAreaSize = 256;
inline constexpr std::size_t kMaxPathLength = 255;
inline constexpr int kOpenRetryMs = 3000;
inline constexpr int kFatalExitCode = 3;

// Statuses of the record layer's own; every other status is the record manager's, passed on.
inline constexpr int16_t kStatusNotOpen = recordmanager::kStatusFileNotOpen;
inline constexpr int16_t kStatusAlreadyOpen = 1002;
inline constexpr int16_t kStatusTableFull = 1003;
inline constexpr int16_t kStatusNoSuchKey = 1004;

enum LockMode : int16_t {
  kLockNone = 0,          // D: locked records and files are reported to the caller
  kLockAndWait = 1,       // A: lock the record read; wait while another user holds it
  kLockNoWait = 2,        // B: lock the record read; report 84 and 85 to the caller
};

struct FileSlot {
  int16_t FileNumber = 0;  // 0: free
  std::string Path;        // as given to the record manager, for the operator's messages
  std::array<char, recordmanager::kPositionBlockSize> PositionBlock{};
  recordmanager::FileSpecification Specification;  // from Stat at Open
  std::span<char> RecordArea;  // the caller's record variable
  int32_t RecordLength = 0;
  int16_t KeyNumber = 0;
  std::string KeyValue;  // as many bytes as the current key is long
  int16_t LockMode = kLockNone;
};

struct FileStatistics {
  int16_t KeyLength = 0;
  int32_t RecordLength = 0;
};

// A record file's name taken apart: the extension runs from the first "." of the last part of
// the path, ".dat" when it has none; the directory keeps its separator.
struct RecordFileName {
  std::string Directory;
  std::string Base;
  std::string Extension;
};
RecordFileName SplitRecordFileName(std::string_view name);

class RecordFiles {
 public:
  RecordFiles(recordmanager::RecordManager& manager, console::Screen& screen,
              const session::SessionSettings& settings);
  RecordFiles(const RecordFiles&) = delete;
  RecordFiles& operator=(const RecordFiles&) = delete;

  // The lock wait's pauses: a number in [0, 1). By default a generator seeded once at random.
  void SetRandomSource(std::function<double()> random) { random_ = std::move(random); }
  // Called with kFatalExitCode after a fatal open failure; by default std::exit, which restores
  // the terminal through the console's own exit handling. If it returns, OpenRecordFile returns
  // the failed status.
  void SetEndProgram(std::function<void(int exit_code)> end_program) {
    end_program_ = std::move(end_program);
  }

  // --- The table of open files.

  // Opens `name` (a system path, ".dat" added when it has no extension) under `file_number`,
  // creating it empty from RootDir + "ddf\" + base name + ".xdf" when it does not exist. Every
  // record read for the file is copied into `record_area`, up to the record length and never
  // beyond the area's end. Returns 0, kStatusAlreadyOpen (the slot untouched) or
  // kStatusTableFull; any other failure is fatal and does not return unless end_program does.
  int16_t OpenRecordFile(int16_t file_number, std::string_view name, std::span<char> record_area);

  // The slot (1..40) holding `file_number`; otherwise minus the highest free slot; 0 when the
  // number is not open and no slot is free. A result of 0 or less means "not open".
  int16_t FindFileSlot(int16_t file_number) const;

  // The length of key `key_number` (0 when the file has no such key) and the record length;
  // both 0 when the file is not open. From the file specification kept at Open: no call.
  FileStatistics StatRecordFile(int16_t file_number, int16_t key_number);

  // Closes every file the program has open in the record manager (Reset) and empties the table;
  // when Reset fails, returns its status and keeps the table as it was.
  int16_t CloseAllRecordFiles();

  // --- Reads. Each returns kStatusNotOpen for a file number that is not open; 22 (data buffer
  // too short) is never returned: the record is taken as read, cut to what was returned.

  // Reads by key: mode 0 the key equal to `key_text`, > 0 the first key greater or equal, < 0
  // the last key less or equal. `key_text` is cut or completed with zero bytes to the key's
  // length. kStatusNoSuchKey, nothing changed, when the file has no key `key_number`.
  int16_t FindRecordByKey(int16_t file_number, int16_t key_number, std::string_view key_text,
                          int16_t mode);

  // Steps `count` records along the current key (backward when negative); only the record
  // reached is locked and copied. A count of 0 does nothing.
  int16_t MoveRecords(int16_t file_number, int16_t count);

  // With position 0, the physical position of the current record (0 when there is none);
  // otherwise reads the record at `position`, never locking, and returns the status.
  int32_t RecordPosition(int16_t file_number, int32_t position);

  // -1 when the record |count| steps away exists and its key, in collation form, is still
  // within `bound` (at most `bound` forward, at least `bound` backward); else 0. The file is
  // left on its record, read again into the record area.
  int16_t RangeLookAhead(int16_t file_number, int16_t count, std::string_view bound);

  // `key_text` in the record manager's order of the file's current key (recordmanager's
  // CollationForm); unchanged when the file is not open or has no such key.
  std::string CollationForm(std::string_view key_text, int16_t file_number);
  // The collation form of the current key value; empty when the file is not open.
  std::string CurrentCollationForm(int16_t file_number);

  // Applies lock-mode letters in turn, in either case: D, A, B set the mode; "+" saves it, "-"
  // restores the last saved for this file (nothing when there is none); others are ignored.
  // Returns kStatusNotOpen when the file is not open, else 0.
  int16_t SetLockMode(int16_t file_number, std::string_view letters);

  // Issues a read for slot `slot` (1..40, open) with the slot's record area, key and lock mode,
  // waiting for locks in mode A, and copies what it read. Returns the record manager's status.
  int16_t RunWithLockWait(int16_t slot, int16_t operation);

  // The slot `slot` (0..40), for callers that show or test its fields.
  const FileSlot& Slot(int16_t slot) const { return slots_[static_cast<std::size_t>(slot)]; }
  const std::string& LockModeStack() const { return lock_mode_stack_; }

 private:
  FileSlot& SlotOf(int16_t slot) { return slots_[static_cast<std::size_t>(slot)]; }
  int16_t OpenOrCreate(FileSlot& slot, const std::string& path, std::string_view base);
  int16_t CreateFromDefinition(FileSlot& slot, const std::string& path, std::string_view base);
  // Stat, decoded into the slot's Specification; returns the status (2 for a specification that
  // does not decode).
  int16_t Stat(FileSlot& slot);
  void FailOpen(std::string_view name, int16_t status);
  void ShowLockMessage();
  // Copies what a read returned into the record area, bounded by the record length and the area.
  static void CopyRecord(FileSlot& slot, const char* data, uint32_t data_length);
  void Step(FileSlot& slot, int16_t operation, std::array<char, kKeyAreaSize>& key,
            int16_t& status);

  recordmanager::RecordManager& manager_;
  console::Screen& screen_;
  const session::SessionSettings& settings_;
  std::function<double()> random_;
  std::function<void(int)> end_program_;
  std::array<FileSlot, kSlotCount + 1> slots_{};  // slot 0 only lends its position block
  std::string lock_mode_stack_;                   // pairs of bytes: slot number, lock mode
};

}  // namespace texlista::records

#endif  // TEXLISTA_RECORDS_RECORD_FILES_H_
