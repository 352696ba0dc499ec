// The seam between the record manager's contract (engine.h: key numbers, the current record, the
// lock bias, the statuses of the call) and a storage that keeps record files. A storage is two
// classes: a RecordStore (one open record file: its records along its keys) and RecordLocks (the
// locks of one open position block on that file). The contract logic is written once over these
// two; a storage implements them and nothing else: SQLite on the workstation
// (recordmanager/sqlite/) and a PostgreSQL server shared by several (recordmanager/postgres/).
//
// What a RecordStore must guarantee:
//  - positions: every record has a position from 1 to 0xFFFFFFFF, fixed for its life; a new
//    record's position is above every position in use, and never wraps (an Insert that would
//    gives 2).
//  - key order: along key k, records stand in the order of CollationForm (protocol.h) of their
//    raw key, completed to the key's length with zero bytes, compared as unsigned bytes.
//  - duplicates: records whose key values are equal stand in position order.
//  - each write is all or nothing, in the block's transaction when one is open (Begin), and
//    keeps the record count and every duplicates key's unique-value count true (Stat).
//  - a unique key refuses a second record with an equal value (5).
//  - a file it did not create is never written to; a file that is not a record file gives 30,
//    one that is damaged 2.
//
// What RecordLocks must give:
//  - a gate per file: held shared by every Open, exclusively by an exclusive Open and by a
//    Create that replaces the file; a conflicting request fails at once (the engine gives 85).
//  - one record lock per position block; a request for a record another block holds fails at
//    once (the engine gives 84), leaving the block's earlier lock in place.
//  - two position blocks of one process conflict exactly as two processes do.
//  - a holder that ends in any way (Close, Reset, exit, kill) leaves no lock behind.
// Neither ever waits.
#ifndef TEXLISTA_RECORDMANAGER_STORAGE_H_
#define TEXLISTA_RECORDMANAGER_STORAGE_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "recordmanager/protocol.h"

namespace texlista::recordmanager {

// Where a Find starts. The value seeks take the collation form of a key value completed to the
// key's length; kNext and kPrevious take the Cursor of a record found before.
enum class Seek {
  kFirst,
  kLast,
  kEqual,        // the first record whose value is the one given
  kAtOrAfter,    // the first record whose value is at or after the one given
  kAfter,        // the first record whose value is after the one given (past all its duplicates)
  kAtOrBefore,   // the last record whose value is at or before the one given
  kBefore,       // the last record whose value is before the one given
  kNext,         // the record after the one whose cursor is given
  kPrevious,     // the record before the one whose cursor is given
  kAt,           // the record at a position
};

struct StoredRecord {
  uint32_t Position = 0;
  std::string Data;  // exactly the record length
  // Where the record stands along the key it was found by: opaque to the contract logic, which
  // only hands it back to kNext and kPrevious.
  std::string Cursor;
};

class RecordStore {
 public:
  virtual ~RecordStore() = default;

  // Before the locks are taken: 0 when a record file may be at `path`, 12 when nothing is, 46
  // when it cannot be looked at, 30 when it is not a file. Creates nothing.
  virtual int16_t Probe(const std::filesystem::path& path) = 0;
  // Before the locks are taken for Create: 59 when `replace` is false and the file exists, 25
  // when its folder does not exist.
  virtual int16_t ProbeCreate(const std::filesystem::path& path, bool replace) = 0;
  // Creates an empty record file at `path` with the caller holding the gate exclusively; a
  // failed Create leaves the earlier file (or none). 59 when `replace` is false and the file
  // exists. The store stays closed.
  virtual int16_t Create(const std::filesystem::path& path, const FileSpecification& file,
                         bool replace) = 0;

  // Opens an existing record file. A file that can be read only opens read-only when
  // `read_only` is false too: Writable() tells.
  virtual int16_t Open(const std::filesystem::path& path, bool read_only) = 0;
  // Forgets the open file without closing it (a child after fork() must not touch it).
  virtual void Abandon() = 0;

  // REQUIRES: open.
  virtual const FileSpecification& Specification() const = 0;
  virtual const std::string& Owner() const = 0;
  virtual bool Writable() const = 0;

  // One seek along key `key` (valid). Returns 0 with `found` filled, 9 when nothing lies there,
  // or an error. `value` serves the value seeks, the cursor kNext and kPrevious, `position` kAt.
  virtual int16_t Find(int key, Seek seek, std::string_view value, uint32_t position,
                       StoredRecord* found) = 0;

  // `record` is exactly the record length. Insert fills `inserted` as Find along `key` would;
  // Update gives the record's new cursor along `key`; 10 when a key without kSegmentModifiable
  // would change its raw bytes.
  virtual int16_t Insert(std::string_view record, int key, StoredRecord* inserted) = 0;
  virtual int16_t Update(uint32_t position, std::string_view record, int key,
                         std::string* cursor) = 0;
  virtual int16_t Delete(uint32_t position) = 0;
  virtual int16_t SetOwner(std::string_view owner) = 0;

  // One transaction of this open file; 1 for Begin twice or End and Abort without Begin.
  virtual int16_t Begin() = 0;
  virtual int16_t Commit() = 0;
  virtual int16_t Rollback() = 0;

  // The file specification's bytes with the record count and the unique-value counts.
  virtual int16_t Stat(std::string* out) = 0;

  // Said before the Find of a read that locks its record: a store that serves steps from rows
  // read earlier must read this one as it stands now.
  virtual void PrepareLockedRead() {}
};

class RecordLocks {
 public:
  virtual ~RecordLocks() = default;

  // The locks of the record file at `path`. False when they cannot be had.
  virtual bool Open(const std::filesystem::path& path) = 0;
  // False when only shared locks can be had (a read-only share): exclusive requests then fail.
  virtual bool Writable() const = 0;
  // Forgets the locks without releasing them (a child after fork(): they are the parent's).
  virtual void Abandon() = 0;

  // False when another holder has the gate in a conflicting way.
  virtual bool LockGate(bool exclusive) = 0;

  // Locks the record at `position` for this block, replacing its earlier record lock. False,
  // with the earlier lock kept, when another block holds that record.
  virtual bool LockRecord(uint32_t position) = 0;
  virtual void UnlockRecord() = 0;
  // The record this block holds; 0 for none.
  virtual uint32_t LockedRecord() const = 0;
  // True when another block holds the record at `position`.
  virtual bool LockedElsewhere(uint32_t position) const = 0;
};

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_STORAGE_H_
