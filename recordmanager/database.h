// One record file as an SQLite database: its schema, the statements that seek along a key, and
// the writes that keep the key columns and counts true. One Database is one connection; the
// engine gives every open position block its own.
//
// Schema (format version 1, PRAGMA application_id kApplicationId, journal_mode WAL):
//
//   record_file(format TEXT, version INTEGER, specification BLOB, owner BLOB,
//               record_count INTEGER)                 one row
//   key_stats(key_number INTEGER PRIMARY KEY, unique_values INTEGER)
//                                                     one row per key allowing duplicates
//   records(position INTEGER PRIMARY KEY, data BLOB, k0 BLOB, k1 BLOB, ...)
//   records_k<n>: UNIQUE INDEX ON records(k<n>)
//
// k<n> is the collation form of key n (specification.h, KeyColumn). Every Seek is one prepared
// statement, prepared on first use, and is reset before it returns, so no read transaction
// outlives a call.
#ifndef TEXLISTA_RECORDMANAGER_DATABASE_H_
#define TEXLISTA_RECORDMANAGER_DATABASE_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "recordmanager/specification.h"

struct sqlite3;
struct sqlite3_stmt;

namespace texlista::recordmanager {

inline constexpr int32_t kApplicationId = 0x544C524D;
inline constexpr int kFormatVersion = 1;
inline constexpr int16_t kStatusKeyNotModifiable = 10;  // Update of a key without 0x0002
// Extension: data buffer = owner name, zero-terminated; empty removes it (engine.md).
inline constexpr int16_t kOpSetOwner = 29;

// Creates an empty record file at `path`: built beside it under another name and renamed into
// place, so a failed Create leaves the earlier file (or none). `replace` false: 59 when the file
// exists. The caller holds the gate exclusively when replacing.
int16_t CreateRecordFile(const std::filesystem::path& path, const FileSpecification& file_spec,
                         bool replace);

// Maps an SQLite result code to the interface's status.
int16_t StatusFromSqlite(int code);

// Binds `bytes` as a blob (never as NULL, even when empty), copied.
void BindBlob(sqlite3_stmt* statement, int index, std::string_view bytes);
std::string_view BlobAt(sqlite3_stmt* statement, int column);
std::string KeyColumnName(int key);
// Above every column value of one value (`form`) of a duplicates key.
std::string UpperBound(std::string_view form);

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

enum class Seek { kFirst, kLast, kGreaterOrEqual, kGreater, kLessOrEqual, kLess, kAt, kCount };

struct Row {
  uint32_t position = 0;
  std::string data;
  std::string key;  // the key column sought along
};

class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens an existing record file: 30 when it is not one, 2 when it is damaged, 46 when it can
  // be read only and `read_only` is false is not an error (writable() tells).
  int16_t Open(const std::filesystem::path& path, bool read_only);
  void Close();
  // Forgets the connection without closing it (a child after fork() must not touch it).
  void Abandon() { db_ = nullptr; }

  const FileSpecification& file_spec() const { return spec_; }
  const std::string& owner() const { return owner_; }
  bool writable() const { return writable_; }

  // One seek along `key`: kAt takes the position in `position`, the others `bound` (ignored by
  // kFirst and kLast). Returns 0 with `row` filled, 9 when nothing lies there, or an error.
  int16_t Find(int key, Seek seek, std::string_view bound, uint32_t position, Row* row);

  // Writes; each runs in the caller's transaction when one is open, otherwise in its own.
  int16_t Insert(std::string_view record, int key, Row* row);
  int16_t Update(uint32_t position, std::string_view record);
  int16_t Delete(uint32_t position);

  int16_t SetOwner(std::string_view owner);

  int16_t Begin();
  int16_t Commit();
  int16_t Rollback();
  bool in_transaction() const { return in_transaction_; }

  // The file specification with the record count and every key's unique-value count filled in.
  int16_t Stat(std::string* out);

  sqlite3* connection() const { return db_; }

 private:
  sqlite3_stmt* Statement(int key, Seek seek);
  sqlite3_stmt* Cached(const std::string& sql);
  int16_t Exec(const char* sql);
  int16_t WriteBegin();
  int16_t WriteEnd(int16_t status);
  int16_t ValueExists(int key, std::string_view column, bool* exists);
  // Moves the record count (key -1) or a duplicates key's unique-value count by `delta`.
  int16_t BumpCount(int key, int delta);
  int16_t Columns(std::string_view record, uint32_t position, std::vector<std::string>* out) const;

  sqlite3* db_ = nullptr;
  FileSpecification spec_;
  std::string owner_;
  bool writable_ = false;
  bool in_transaction_ = false;
  std::vector<std::array<sqlite3_stmt*, static_cast<int>(Seek::kCount)>> seeks_;
  std::unordered_map<std::string, sqlite3_stmt*> cached_;  // by SQL text; finalised at Close
};

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_DATABASE_H_
