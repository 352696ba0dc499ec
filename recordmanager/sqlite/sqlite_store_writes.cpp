// The writes of a record file and the counts they keep. Every write is all or nothing: its own
// transaction, or inside the caller's either one statement or a savepoint, undone on any failure
// together with the counts it moved.
#include <sqlite3.h>

#include "recordmanager/sqlite/sqlite_store.h"
#include "recordmanager/key_columns.h"
#include "recordmanager/protocol.h"

namespace texlista::recordmanager::sqlite {
namespace {

// The highest position a record may get. Insert refuses a position above it with an I/O error
// status rather than let the cast to 32 bits wrap; for example, with 0xFFFFFFFF in use the next
// position would be 0x100000000.
constexpr int64_t kLastPosition = 0xFFFFFFFF;

}  // namespace

// Clears `out` first, so a reused vector keeps no columns from an earlier record, then appends one
// stored key column per key in key order, each computed by KeyColumn from the record and its
// position. It always succeeds.
int16_t SqliteStore::Columns(std::string_view record, uint32_t position,
                          std::vector<std::string>* out) const {
  out->clear();
  for (const KeyDefinition& key : spec_.Keys) out->push_back(KeyColumn(spec_, key, record, position));
  return kStatusSuccess;
}

// Takes a position, computes the key columns, and notes before writing which duplicates keys gain
// a value. It then binds and steps the cached INSERT and moves the counts only if that step
// succeeded. WriteEnd then decides the outcome, and `row` is filled only when the whole write
// succeeded.
int16_t SqliteStore::Insert(std::string_view record, int key, StoredRecord* row) {
  // Everything before the INSERT only reads, and the INSERT is the one statement that writes.
  int16_t status = WriteBegin(/*one_statement=*/true);
  if (status != kStatusSuccess) return status;
  // Positions are handed out above the highest in use; once the 32-bit range is spent the file
  // takes no more records rather than reuse a number someone may still hold.
  int64_t position = 0;
  status = NextPosition(&position);
  if (status != kStatusSuccess) return WriteEnd(status);
  if (position > kLastPosition) return WriteEnd(kStatusIoError);
  // The member buffer is reused across inserts. It must stay untouched until the step, because the
  // blobs are bound from it without copies.
  std::vector<std::string>& columns = columns_;
  Columns(record, static_cast<uint32_t>(position), &columns);

  uint32_t new_values = 0;  // bit k: key k gains a value
  // Only duplicates keys keep a unique-value count, since a unique key's count is the record
  // count. The check must come before the INSERT, because afterwards the value would always be
  // found.
  for (size_t k = 0; k < spec_.Keys.size(); ++k) {
    if (!spec_.Keys[k].Duplicates) continue;
    bool exists = false;
    status = ValueExists(int(k), columns[k], &exists);
    if (status != kStatusSuccess) return WriteEnd(status);
    if (!exists) new_values |= 1u << k;
  }
  // Built once and kept in insert_. ?1 is the position, ?2 the data, ?3 onward the key columns in
  // key order, and the checksum goes last. For example, two keys with checksums use ?1 to ?5, with
  // the checksum at ?5.
  if (insert_ == nullptr) {
    std::string sql = "INSERT INTO records(position, data";
    std::string values = "VALUES(?1, ?2";
    for (size_t k = 0; k < columns.size(); ++k) {
      sql += ", " + KeyColumnName(int(k));
      values += ", ?" + std::to_string(k + 3);
    }
    if (checksums_) {
      sql += ", checksum";
      values += ", ?" + std::to_string(columns.size() + 3);
    }
    insert_ = Cached(sql + ") " + values + ")");
    if (insert_ == nullptr) return WriteEnd(kStatusIoError);
  }
  {
    // The inner block limits the statement guard to the binding and the step, so it is over before
    // WriteEnd commits or releases.
    StatementReset reset(insert_);
    // The bound bytes outlive the step: no copies.
    sqlite3_bind_int64(insert_, 1, position);
    sqlite3_bind_blob(insert_, 2, record.data(), int(record.size()), SQLITE_STATIC);
    for (size_t k = 0; k < columns.size(); ++k) {
      sqlite3_bind_blob(insert_, int(k) + 3, columns[k].data(), int(columns[k].size()),
                        SQLITE_STATIC);
    }
    if (checksums_) {
      sqlite3_bind_int64(insert_, int(columns.size()) + 3,
                         RecordChecksum(static_cast<uint32_t>(position), record));
    }
    status = StatusFromSqlite(sqlite3_step(insert_));
  }
  // Key -1 moves the record count, the same slot Delete lowers and Stat reads as
  // pending_counts_[0]. If the step failed nothing moves, and WriteEnd restores the snapshot
  // anyway.
  if (status == kStatusSuccess) {
    BumpCount(-1, 1);
    for (size_t k = 0; k < spec_.Keys.size(); ++k) {
      if (new_values & (1u << k)) BumpCount(int(k), 1);
    }
  }
  status = WriteEnd(status);
  if (status == kStatusSuccess) {
    // Inside a transaction the next Insert skips the max() query. Outside one, WriteEnd's
    // ForgetWrites has already cleared next_position_, so the next Insert asks the file again.
    if (in_transaction_) next_position_ = position + 1;
    row->Position = static_cast<uint32_t>(position);
    row->Data.assign(record);
    // The cursor along `key` is the stored column itself, which for a duplicates key ends in the
    // position. `key` must be a valid key index.
    row->Cursor = columns[key];
  }
  return status;
}

// Reads the old record by position, compares its key columns with the new ones, and refuses a
// change to a non-modifiable key. For changed duplicates keys it records, before the UPDATE, which
// new values are not yet in the file. After the UPDATE it raises those counts and lowers the count
// of each old value that no record holds any more.
int16_t SqliteStore::Update(uint32_t position, std::string_view record, int key,
                            std::string* cursor) {
  int16_t status = WriteBegin();
  if (status != kStatusSuccess) return status;
  StoredRecord old;
  status = Find(0, Seek::kAt, {}, position, &old);
  if (status != kStatusSuccess) return WriteEnd(status);
  std::vector<std::string> before, after;
  Columns(old.Data, position, &before);
  Columns(record, position, &after);
  std::vector<int> changed;
  for (size_t k = 0; k < spec_.Keys.size(); ++k) {
    // An equal stored column means the key needs no count work and no modifiability check, even if
    // its raw bytes changed.
    if (before[k] == after[k]) continue;
    // The raw bytes decide: a case-insensitive key may change its letters' case and stay equal.
    if (!spec_.Keys[k].Modifiable &&
        RawKey(spec_.Keys[k], old.Data) != RawKey(spec_.Keys[k], record)) {
      return WriteEnd(kStatusKeyNotModifiable);
    }
    changed.push_back(int(k));
  }
  std::vector<int> gained;
  // The gain must be checked before the UPDATE, and the loss after it, so that other records
  // holding the same value are seen correctly.
  for (int k : changed) {
    if (!spec_.Keys[k].Duplicates) continue;
    bool exists = false;
    status = ValueExists(k, after[k], &exists);
    if (status != kStatusSuccess) return WriteEnd(status);
    if (!exists) gained.push_back(k);
  }
  // ?1 is the position in the WHERE clause, ?2 the data, ?3 onward the key columns, and the
  // checksum goes last, the same layout as the INSERT.
  std::string sql = "UPDATE records SET data = ?2";
  for (size_t k = 0; k < after.size(); ++k) {
    sql += ", " + KeyColumnName(int(k)) + " = ?" + std::to_string(k + 3);
  }
  if (checksums_) sql += ", checksum = ?" + std::to_string(after.size() + 3);
  sqlite3_stmt* update = Cached(sql + " WHERE position = ?1");
  if (update == nullptr) return WriteEnd(kStatusIoError);
  {
    StatementReset reset(update);
    sqlite3_bind_int64(update, 1, position);
    BindBlob(update, 2, record);
    for (size_t k = 0; k < after.size(); ++k) BindBlob(update, int(k) + 3, after[k]);
    if (checksums_) {
      sqlite3_bind_int64(update, int(after.size()) + 3, RecordChecksum(position, record));
    }
    status = StatusFromSqlite(sqlite3_step(update));
  }
  for (int k : gained) {
    if (status == kStatusSuccess) BumpCount(k, 1);
  }
  // Once any step fails, the loop does no more work, and WriteEnd undoes the counts already moved
  // by swapping the snapshot back.
  for (int k : changed) {
    if (status != kStatusSuccess || !spec_.Keys[k].Duplicates) continue;
    bool remains = false;
    status = ValueExists(k, before[k], &remains);
    if (status == kStatusSuccess && !remains) BumpCount(k, -1);
  }
  status = WriteEnd(status);
  // `after` is local, so the new cursor is swapped out instead of copied. `key` must be a valid
  // key index.
  if (status == kStatusSuccess) cursor->swap(after[key]);
  return status;
}

// The old record is read first because its key columns, recomputed from its data, decide which
// unique-value counts drop once it is gone. A value still held by another record keeps its count.
int16_t SqliteStore::Delete(uint32_t position) {
  int16_t status = WriteBegin();
  if (status != kStatusSuccess) return status;
  StoredRecord old;
  status = Find(0, Seek::kAt, {}, position, &old);
  if (status != kStatusSuccess) return WriteEnd(status);
  sqlite3_stmt* remove = Cached("DELETE FROM records WHERE position = ?1");
  if (remove == nullptr) return WriteEnd(kStatusIoError);
  {
    StatementReset reset(remove);
    sqlite3_bind_int64(remove, 1, position);
    status = StatusFromSqlite(sqlite3_step(remove));
  }
  if (status == kStatusSuccess) BumpCount(-1, -1);
  for (size_t k = 0; k < spec_.Keys.size(); ++k) {
    if (status != kStatusSuccess || !spec_.Keys[k].Duplicates) continue;
    bool remains = false;
    status = ValueExists(int(k), KeyColumn(spec_, spec_.Keys[k], old.Data, position), &remains);
    if (status == kStatusSuccess && !remains) BumpCount(int(k), -1);
  }
  // New positions go on above the highest left, as they would after the transaction.
  next_position_ = 0;
  return WriteEnd(status);
}

// SetOwner changes owner_ only after WriteEnd succeeded, so a failed or undone write leaves the
// cached owner as it was.
int16_t SqliteStore::SetOwner(std::string_view owner) {
  int16_t status = WriteBegin();
  if (status != kStatusSuccess) return status;
  sqlite3_stmt* update = Cached("UPDATE record_file SET owner = ?1");
  if (update == nullptr) return WriteEnd(kStatusIoError);
  {
    StatementReset reset(update);
    BindBlob(update, 1, owner);
    status = StatusFromSqlite(sqlite3_step(update));
  }
  status = WriteEnd(status);
  if (status == kStatusSuccess) owner_.assign(owner);
  return status;
}

// Starts from the specification's bytes, then adds this connection's pending counts to the stored
// record count and per-key counts. The record count goes at offset 6. Each key's unique count goes
// at offset 6 of every one of its segments, with segments starting at byte 16. For example, a
// two-segment key 0 and a one-segment key 1 are written at 16+6, 16+kSegmentSize+6 and
// 16+2*kSegmentSize+6.
int16_t SqliteStore::Stat(std::string* out) {
  *out = spec_.Bytes;
  int64_t records = 0;
  {
    sqlite3_stmt* count = Cached("SELECT record_count FROM record_file");
    if (count == nullptr) return kStatusIoError;
    StatementReset reset(count);
    const int rc = sqlite3_step(count);
    // A missing record_file row gives an I/O error, not success with zero.
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? int16_t{kStatusIoError} : StatusFromSqlite(rc);
    records = sqlite3_column_int64(count, 0);
  }
  // A key with no key_stats row defaults to the record count. Rows whose key numbers lie outside
  // the specification are ignored.
  std::vector<int64_t> unique(spec_.Keys.size(), records);
  {
    sqlite3_stmt* stats = Cached("SELECT key_number, unique_values FROM key_stats");
    if (stats == nullptr) return kStatusIoError;
    StatementReset reset(stats);
    int rc;
    while ((rc = sqlite3_step(stats)) == SQLITE_ROW) {
      const int64_t k = sqlite3_column_int64(stats, 0);
      if (k >= 0 && k < int64_t(unique.size())) unique[k] = sqlite3_column_int64(stats, 1);
    }
    if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
  }
  // This connection's writes not yet counted in the file.
  records += pending_counts_[0];
  for (size_t k = 0; k < spec_.Keys.size(); ++k) {
    unique[k] = spec_.Keys[k].Duplicates ? unique[k] + pending_counts_[k + 1] : records;
  }
  Store32(out->data() + 6, static_cast<uint32_t>(records));
  size_t offset = 16;
  for (size_t k = 0; k < spec_.Keys.size(); ++k) {
    for (size_t s = 0; s < spec_.Keys[k].Segments.size(); ++s, offset += kSegmentSize) {
      Store32(out->data() + offset + 6, static_cast<uint32_t>(unique[k]));
    }
  }
  return kStatusSuccess;
}

// Clears the pending counts, the remembered next position and the savepoint flag. Begin, Commit,
// Rollback and each write outside a transaction call it, so nothing carries over between them.
void SqliteStore::ForgetWrites() {
  std::fill(pending_counts_.begin(), pending_counts_.end(), 0);
  next_position_ = 0;
  savepoint_open_ = false;
}

// Applies each nonzero pending count as an increment: slot 0 to the record count, slot i to key
// i-1. For example, {1, 0, -1} adds 1 to record_count and -1 to key 1. A slot is zeroed only once
// its UPDATE succeeded, so a failure leaves it and later slots pending.
int16_t SqliteStore::FlushCounts() {
  for (size_t i = 0; i < pending_counts_.size(); ++i) {
    if (pending_counts_[i] == 0) continue;
    sqlite3_stmt* statement =
        i == 0 ? Cached("UPDATE record_file SET record_count = record_count + ?2")
               : Cached("UPDATE key_stats SET unique_values = unique_values + ?2"
                        " WHERE key_number = ?1");
    if (statement == nullptr) return kStatusIoError;
    StatementReset reset(statement);
    if (i > 0) sqlite3_bind_int64(statement, 1, int64_t(i) - 1);
    sqlite3_bind_int64(statement, 2, pending_counts_[i]);
    const int16_t status = StatusFromSqlite(sqlite3_step(statement));
    if (status != kStatusSuccess) return status;
    pending_counts_[i] = 0;
  }
  return kStatusSuccess;
}

// BEGIN IMMEDIATE takes the write lock at once, which is what lets NextPosition keep its answer
// for the whole transaction.
int16_t SqliteStore::Begin() {
  if (!writable_) return kStatusAccessDenied;
  if (in_transaction_) return kStatusInvalidOperation;
  ForgetWrites();
  const int16_t status = Step("BEGIN IMMEDIATE");
  if (status == kStatusSuccess) in_transaction_ = true;
  return status;
}

int16_t SqliteStore::Commit() {
  if (!in_transaction_) return kStatusInvalidOperation;
  // The flag is cleared first, so every path out of Commit leaves no transaction recorded as open.
  in_transaction_ = false;
  // SQLite rolls a transaction back by itself on some failures (a full disk, an I/O error):
  // writing the counts then would commit them alone.
  if (sqlite3_get_autocommit(db_)) {
    ForgetWrites();
    return kStatusIoError;
  }
  // The counts are written inside the same transaction before COMMIT, so they commit or roll back
  // together with the records. Any failure other than kStatusFileInUse is reported as an I/O
  // error.
  int16_t status = FlushCounts();
  if (status == kStatusSuccess) status = Step("COMMIT");
  if (status != kStatusSuccess) {
    Step("ROLLBACK");
    ForgetWrites();
    return status == kStatusFileInUse ? status : int16_t{kStatusIoError};
  }
  ForgetWrites();
  return status;
}

int16_t SqliteStore::Rollback() {
  if (!in_transaction_) return kStatusInvalidOperation;
  in_transaction_ = false;
  ForgetWrites();
  if (sqlite3_get_autocommit(db_)) return kStatusSuccess;  // already undone by SQLite
  return Step("ROLLBACK");
}

// Snapshots the pending counts so that WriteEnd can restore them on failure. Inside a transaction,
// a single statement is left as is, since SQLite undoes a failed statement by itself; otherwise
// the write gets a savepoint. Outside a transaction it opens its own BEGIN IMMEDIATE.
int16_t SqliteStore::WriteBegin(bool one_statement) {
  if (!writable_) return kStatusAccessDenied;
  counts_before_write_ = pending_counts_;
  if (in_transaction_) {
    // A transaction SQLite has already undone must not let later writes commit one by one.
    if (sqlite3_get_autocommit(db_)) return kStatusIoError;
    if (one_statement) return kStatusSuccess;
    const int16_t status = Step("SAVEPOINT write");
    // If SAVEPOINT failed, WriteEnd sees no savepoint and only returns the status.
    savepoint_open_ = status == kStatusSuccess;
    return status;
  }
  return Step("BEGIN IMMEDIATE");
}

// On failure the counts go back to the snapshot. Inside a transaction, ROLLBACK TO undoes the
// write but leaves the savepoint open, so RELEASE always follows, and the write's own failure wins
// over RELEASE's result. Outside a transaction, the counts are flushed and committed, and ROLLBACK
// runs only if SQLite still has the transaction open.
int16_t SqliteStore::WriteEnd(int16_t status) {
  if (status != kStatusSuccess) pending_counts_.swap(counts_before_write_);
  if (in_transaction_) {
    if (!savepoint_open_) return status;
    savepoint_open_ = false;
    if (status != kStatusSuccess) Step("ROLLBACK TO write");
    const int16_t released = Step("RELEASE write");
    return status != kStatusSuccess ? status : released;
  }
  if (status == kStatusSuccess) status = FlushCounts();
  if (status == kStatusSuccess) status = Step("COMMIT");
  if (status != kStatusSuccess && !sqlite3_get_autocommit(db_)) Step("ROLLBACK");
  ForgetWrites();
  return status;
}

// Gives the remembered position when one is set. Otherwise it gives max+1, which is 1 on an empty
// file because of coalesce.
int16_t SqliteStore::NextPosition(int64_t* position) {
  if (next_position_ > 0) {
    *position = next_position_;
    return kStatusSuccess;
  }
  sqlite3_stmt* next = Cached("SELECT coalesce(max(position), 0) + 1 FROM records");
  if (next == nullptr) return kStatusIoError;
  StatementReset reset(next);
  const int rc = sqlite3_step(next);
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? int16_t{kStatusIoError} : StatusFromSqlite(rc);
  *position = sqlite3_column_int64(next, 0);
  // Under the transaction's write lock nobody else can insert; outside it the next write asks again.
  if (in_transaction_) next_position_ = *position;
  return kStatusSuccess;
}

// Asks the key's exists statement whether any record holds this value, with the value bound as ?1
// and its UpperBound as ?2. A returned row means it does. `column` is a stored duplicates-key
// column, so it is at least the 4 position bytes long.
int16_t SqliteStore::ValueExists(int key, std::string_view column, bool* exists) {
  sqlite3_stmt* statement = ExistsStatement(key);
  if (statement == nullptr) return kStatusIoError;
  StatementReset reset(statement);
  // The column of a duplicates key ends in the position; the value is what stands before it.
  const std::string_view form = column.substr(0, column.size() - 4);
  const std::string upper = UpperBound(form);
  // A null pointer would bind SQL NULL, so an empty value is bound as a zero-length blob instead.
  sqlite3_bind_blob(statement, 1, form.empty() ? "" : form.data(), int(form.size()), SQLITE_STATIC);
  sqlite3_bind_blob(statement, 2, upper.data(), int(upper.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(statement);
  *exists = rc == SQLITE_ROW;
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? int16_t{kStatusSuccess} : StatusFromSqlite(rc);
}

}  // namespace texlista::recordmanager::sqlite
