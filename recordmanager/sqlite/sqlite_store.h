// The SQLite storage of the record manager: one record file as an SQLite database (SqliteStore),
// its locks as open-file-description locks on a companion file (sqlite_locks.h), the process's
// engine over the two behind RecordManagerCall (engine_record_manager.h), and the data utility's
// check of a file (verify.h). The contract they serve is recordmanager/storage.h.
//
// One SqliteStore is one connection; the engine gives every open position block its own.
//
// Schema (format version 1, PRAGMA application_id kApplicationId, journal_mode WAL):
//
//   record_file(format TEXT, version INTEGER, specification BLOB, owner BLOB,
//               record_count INTEGER)                 one row
//   key_stats(key_number INTEGER PRIMARY KEY, unique_values INTEGER)
//                                                     one row per key allowing duplicates
//   records(position INTEGER PRIMARY KEY, data BLOB, k0 BLOB, k1 BLOB, ..., checksum INTEGER)
//   records_k<n>: UNIQUE INDEX ON records(k<n>)
//
// checksum is RecordChecksum of the row, for the data utility's check: damage to record bytes
// outside the keys changes nothing else it could see. Files made before it was kept have no such
// column and are read and written as they are; a row written by such a program into a newer file
// has none (NULL), and the check says how many it could not vouch for.
//
// k<n> is KeyColumn of key n (recordmanager/key_columns.h): the collation form, for a key that allows duplicates followed by
// the position as 4 big-endian bytes, so duplicates stand in position order and every step is
// one index seek. The key column is the cursor the store hands out. Every seek is one prepared
// statement, prepared on first use, and is reset before it returns, so no read transaction
// outlives a call.
//
// Inside a transaction a write is one SQL statement, atomic by itself, so it needs no savepoint;
// the counts it moves are kept in memory and written once, just before COMMIT, and the next
// position is remembered while the transaction holds the write lock. That keeps a load of a
// million records near what SQLite alone needs for the rows, and the transaction still makes it
// all or nothing. Stat on the same connection adds the counts not yet written.
#ifndef TEXLISTA_RECORDMANAGER_SQLITE_SQLITE_STORE_H_
#define TEXLISTA_RECORDMANAGER_SQLITE_SQLITE_STORE_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "recordmanager/protocol.h"
#include "recordmanager/seek_plan.h"
#include "recordmanager/storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace texlista::recordmanager::sqlite {

inline constexpr int32_t kApplicationId = 0x544C524D;
inline constexpr int kFormatVersion = 1;

// What the checksum column holds for a record: FNV-1a (64 bits) over the position as 4
// big-endian bytes and the record, stored as the signed integer of the same bits.
int64_t RecordChecksum(uint32_t position, std::string_view record);

// Maps an SQLite result code to the interface's status.
int16_t StatusFromSqlite(int code);

// Binds `bytes` as a blob (never as NULL, even when empty), copied.
void BindBlob(sqlite3_stmt* statement, int index, std::string_view bytes);
std::string_view BlobAt(sqlite3_stmt* statement, int column);

// Resets a statement when the scope ends, whatever path leaves it.
class StatementReset {
 public:
  explicit StatementReset(sqlite3_stmt* statement) : statement_(statement) {}
  ~StatementReset();
  StatementReset(const StatementReset&) = delete;
  StatementReset& operator=(const StatementReset&) = delete;

 private:
  sqlite3_stmt* statement_;
};

class SqliteStore final : public RecordStore {
 public:
  SqliteStore() = default;
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int16_t Probe(const std::filesystem::path& path) override;
  int16_t ProbeCreate(const std::filesystem::path& path, bool replace) override;
  // Built beside the file under another name and renamed into place.
  int16_t Create(const std::filesystem::path& path, const FileSpecification& file,
                 bool replace) override;

  // 30 when it is not a record file, 2 when it is damaged.
  int16_t Open(const std::filesystem::path& path, bool read_only) override;
  void Close();
  void Abandon() override { db_ = nullptr; }

  const FileSpecification& Specification() const override { return spec_; }
  const std::string& Owner() const override { return owner_; }
  bool Writable() const override { return writable_; }
  // Whether the file keeps a checksum per record.
  bool KeepsChecksums() const { return checksums_; }

  int16_t Find(int key, Seek seek, std::string_view value, uint32_t position,
               StoredRecord* found) override;

  // Each runs in the caller's transaction when one is open, otherwise in its own.
  int16_t Insert(std::string_view record, int key, StoredRecord* inserted) override;
  int16_t Update(uint32_t position, std::string_view record, int key,
                 std::string* cursor) override;
  int16_t Delete(uint32_t position) override;
  int16_t SetOwner(std::string_view owner) override;

  int16_t Begin() override;
  int16_t Commit() override;
  int16_t Rollback() override;

  int16_t Stat(std::string* out) override;

  // Every record along `key` in one read snapshot, for a reader of the whole file (the data
  // utility's copy): one statement and one read lock for the walk, where a walk of Finds takes
  // one of each per record. The store serves nothing else until EndWalk.
  int16_t BeginWalk(int key);
  // 0 with `row` filled; 9 after the last record; 2 when the walk ends short of the file's record
  // count or beyond it (an index that lost or repeats records).
  int16_t WalkNext(StoredRecord* row);
  void EndWalk();

  sqlite3* connection() const { return db_; }

 private:
  // The statements behind the seeks (seek_plan.h): a bound value or cursor, or the position
  // for kAt.
  sqlite3_stmt* Statement(int key, Query query);
  // Whether any record lies strictly between ?1 and ?2 along the key.
  sqlite3_stmt* ExistsStatement(int key);
  int16_t Run(int key, Query query, std::string_view bound, uint32_t position,
              StoredRecord* found);
  // Whether a seek of `query` that found nothing really stands at the end of the key: end of
  // file, or the damaged-file status when the key's far end lies beyond `bound`.
  int16_t ConfirmEnd(int key, Query query, std::string_view bound);
  // The found row of a seek, checked.
  int16_t Row(sqlite3_stmt* statement, StoredRecord* row) const;
  sqlite3_stmt* Cached(const std::string& sql);
  // A prepared statement without parameters, stepped to its end.
  int16_t Step(const char* sql);
  // Outside the caller's transaction a write opens its own; WriteEnd writes the counts and
  // commits it, or rolls it back on a failure.
  // `one_statement`: the write inside the caller's transaction is a single statement, atomic by
  // itself; any other write inside it gets a savepoint.
  int16_t WriteBegin(bool one_statement = false);
  int16_t WriteEnd(int16_t status);
  int16_t ValueExists(int key, std::string_view column, bool* exists);
  // Moves the record count (key -1) or a duplicates key's unique-value count by `delta`, in
  // memory until FlushCounts.
  void BumpCount(int key, int delta) { pending_counts_[key + 1] += delta; }
  int16_t FlushCounts();
  void ForgetWrites();
  int16_t NextPosition(int64_t* position);
  int16_t Columns(std::string_view record, uint32_t position, std::vector<std::string>* out) const;

  sqlite3* db_ = nullptr;
  FileSpecification spec_;
  std::string owner_;
  bool writable_ = false;
  bool checksums_ = false;
  bool in_transaction_ = false;
  // Index 0 the record count, k + 1 key k's unique values: what the open write or transaction
  // has moved and not yet written.
  std::vector<int64_t> pending_counts_;
  std::vector<int64_t> counts_before_write_;  // to undo a failed write's moves
  bool savepoint_open_ = false;
  int64_t next_position_ = 0;  // 0 when not known; known only under the write lock
  sqlite3_stmt* walk_ = nullptr;  // one of cached_, stepped between BeginWalk and EndWalk
  int64_t walk_left_ = 0;         // records the file counts that the walk has not yet given
  sqlite3_stmt* insert_ = nullptr;  // one of cached_
  std::vector<std::string> columns_;  // reused by Insert
  // Per key: the statement of each Query, then the one of ExistsStatement.
  std::vector<std::array<sqlite3_stmt*, kQueryKinds + 1>> seeks_;
  std::unordered_map<std::string, sqlite3_stmt*> cached_;  // by SQL text; finalised at Close
};

}  // namespace texlista::recordmanager::sqlite

#endif  // TEXLISTA_RECORDMANAGER_SQLITE_SQLITE_STORE_H_
