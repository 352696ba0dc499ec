#include "recordmanager/sqlite/sqlite_store.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "recordmanager/key_columns.h"
#include "recordmanager/protocol.h"

namespace texlista::recordmanager::sqlite {
namespace {

constexpr int kBusyMilliseconds = 2000;
constexpr const char* kFormatName = "texlista record file";

std::string Column(int key) { return KeyColumnName(key); }

// The database header of a record file: SQLite's magic text, and our application id
// (big-endian) at byte 68.
constexpr int kHeaderBytes = 72;
constexpr char kSqliteMagic[] = "SQLite format 3";  // with its zero, 16 bytes
constexpr int kApplicationIdOffset = 68;

bool IsRecordFileHeader(const unsigned char* header) {
  if (std::memcmp(header, kSqliteMagic, sizeof kSqliteMagic) != 0) return false;
  const unsigned char* id = header + kApplicationIdOffset;
  return (uint32_t{id[0]} << 24 | uint32_t{id[1]} << 16 | uint32_t{id[2]} << 8 | id[3]) ==
         static_cast<uint32_t>(kApplicationId);
}
using Reset = StatementReset;

std::string SchemaSql(const FileSpecification& file_spec) {
  std::string sql =
      "CREATE TABLE record_file(format TEXT NOT NULL, version INTEGER NOT NULL,"
      " specification BLOB NOT NULL, owner BLOB NOT NULL, record_count INTEGER NOT NULL);"
      "CREATE TABLE key_stats(key_number INTEGER PRIMARY KEY, unique_values INTEGER NOT NULL);"
      "CREATE TABLE records(position INTEGER PRIMARY KEY, data BLOB NOT NULL";
  for (size_t k = 0; k < file_spec.Keys.size(); ++k) sql += ", " + Column(int(k)) + " BLOB NOT NULL";
  sql += ", checksum INTEGER);";
  for (size_t k = 0; k < file_spec.Keys.size(); ++k) {
    sql += "CREATE UNIQUE INDEX records_" + Column(int(k)) + " ON records(" + Column(int(k)) + ");";
    if (file_spec.Keys[k].Duplicates) {
      sql += "INSERT INTO key_stats VALUES(" + std::to_string(k) + ", 0);";
    }
  }
  return sql;
}

// Whether SQLite can keep the file's write-ahead log: the log is there, or its folder takes new
// files. Where it cannot, SQLite refuses even to read a file kept in WAL mode unless told that
// the file cannot change.
bool CanKeepLog(const std::filesystem::path& path) {
  std::filesystem::path log = path;
  log += "-wal";
  if (::access(log.c_str(), F_OK) == 0) return true;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

// The file as an SQLite URI that says it cannot change (no log, no locks).
std::string ImmutableUri(const std::filesystem::path& path) {
  std::string uri = "file:";
  for (const char c : path.string()) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

StatementReset::~StatementReset() {
  if (statement_ != nullptr) {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
}

void BindBlob(sqlite3_stmt* statement, int index, std::string_view bytes) {
  // A null pointer would bind NULL, not an empty value.
  sqlite3_bind_blob(statement, index, bytes.empty() ? "" : bytes.data(),
                    static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

std::string_view BlobAt(sqlite3_stmt* statement, int column) {
  const void* p = sqlite3_column_blob(statement, column);
  const int n = sqlite3_column_bytes(statement, column);
  return p == nullptr ? std::string_view() : std::string_view(static_cast<const char*>(p), n);
}

int16_t StatusFromSqlite(int code) {
  switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return kStatusSuccess;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kStatusFileInUse;
    case SQLITE_NOTADB:
      return kStatusNotARecordFile;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return kStatusAccessDenied;
    case SQLITE_CONSTRAINT:
      return kStatusDuplicateKey;
    default:
      return kStatusIoError;
  }
}

int64_t RecordChecksum(uint32_t position, std::string_view record) {
  uint64_t hash = 0xCBF29CE484222325u;
  auto add = [&hash](unsigned char byte) { hash = (hash ^ byte) * 0x100000001B3u; };
  for (int shift = 24; shift >= 0; shift -= 8) add(static_cast<unsigned char>(position >> shift));
  for (const char c : record) add(static_cast<unsigned char>(c));
  return static_cast<int64_t>(hash);
}

int16_t SqliteStore::Probe(const std::filesystem::path& path) {
  struct stat info {};
  // Looked up, never opened for writing: that would create the missing file.
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? kStatusFileNotFound
           : errno == EACCES                   ? kStatusAccessDenied
                                               : kStatusIoError;
  }
  if (!S_ISREG(info.st_mode)) return kStatusNotARecordFile;
  // The header tells a record file from any other before its locks make a lock file beside it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? kStatusAccessDenied : kStatusIoError;
  unsigned char header[kHeaderBytes] = {};
  const ssize_t got = ::pread(fd, header, sizeof header, 0);
  ::close(fd);
  if (got < 0) return kStatusIoError;
  return got == kHeaderBytes && IsRecordFileHeader(header) ? kStatusSuccess
                                                           : kStatusNotARecordFile;
}

int16_t SqliteStore::ProbeCreate(const std::filesystem::path& path, bool replace) {
  std::error_code error;
  if (!replace && std::filesystem::exists(path, error)) return kStatusFileExists;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (!std::filesystem::is_directory(folder, error)) return kStatusCreateFailed;
  return kStatusSuccess;
}

int16_t SqliteStore::Create(const std::filesystem::path& path, const FileSpecification& file_spec,
                            bool replace) {
  std::filesystem::path temporary = path;
  temporary += ".create-";
  temporary += std::to_string(getpid());
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(temporary.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  std::string sql = "PRAGMA application_id=";
  sql += std::to_string(kApplicationId);
  sql += ";PRAGMA journal_mode=WAL;BEGIN;";
  sql += SchemaSql(file_spec);
  sql += "COMMIT;";
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_stmt* insert = nullptr;
    rc = sqlite3_prepare_v2(db, "INSERT INTO record_file VALUES(?1, ?2, ?3, ?4, 0)", -1, &insert,
                            nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(insert, 1, kFormatName, -1, SQLITE_STATIC);
      sqlite3_bind_int(insert, 2, kFormatVersion);
      BindBlob(insert, 3, file_spec.Bytes);
      BindBlob(insert, 4, "");
      rc = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    }
    sqlite3_finalize(insert);
  }
  if (sqlite3_close(db) != SQLITE_OK) rc = SQLITE_ERROR;
  if (rc != SQLITE_OK) {
    std::filesystem::remove(temporary, ignored);
    return kStatusCreateFailed;
  }
  int moved;
  if (replace) {
    // Under the exclusive gate nobody has the old file open; its WAL must not meet the new file.
    for (const char* suffix : {"-wal", "-shm"}) {
      std::filesystem::path companion = path;
      companion += suffix;
      std::filesystem::remove(companion, ignored);
    }
    moved = ::rename(temporary.c_str(), path.c_str());
  } else {
    moved = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EEXIST) {
      std::filesystem::remove(temporary, ignored);
      return kStatusFileExists;
    }
  }
  if (moved != 0) {
    std::filesystem::remove(temporary, ignored);
    return kStatusCreateFailed;
  }
  return kStatusSuccess;
}

SqliteStore::~SqliteStore() { Close(); }

void SqliteStore::Close() {
  if (db_ == nullptr) return;
  if (in_transaction_) Rollback();
  for (auto& [sql, statement] : cached_) sqlite3_finalize(statement);
  for (auto& statements : seeks_) {
    for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
  }
  cached_.clear();
  seeks_.clear();
  insert_ = nullptr;
  walk_ = nullptr;
  ForgetWrites();
  sqlite3_close(db_);
  db_ = nullptr;
}

int16_t SqliteStore::Open(const std::filesystem::path& path, bool read_only) {
  Close();
  // A read-only use opens the file for writing too where it may, and only refuses writes: a
  // connection opened read-only cannot clear the -wal and -shm files of its reads when it closes,
  // and would leave them beside a file it only read.
  int rc;
  const bool immutable = !CanKeepLog(path);
  if (immutable) {
    // Read-only media, or a folder this user may not write: SQLite would not even read a file in
    // WAL mode without making its log, so it is read as a file that cannot change. A writer
    // makes the log before anything else, so while there is none nobody is halfway through one.
    writable_ = false;
    rc = sqlite3_open_v2(ImmutableUri(path).c_str(), &db_,
                         SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  } else {
    rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    writable_ = !read_only;
  }
  if (rc != SQLITE_OK && !immutable) {
    sqlite3_close(db_);
    writable_ = false;
    rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  } else if (read_only) {
    sqlite3_exec(db_, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    sqlite3_close(db_);
    db_ = nullptr;
    return rc == SQLITE_CANTOPEN ? int16_t{kStatusAccessDenied} : StatusFromSqlite(rc);
  }
  sqlite3_busy_timeout(db_, kBusyMilliseconds);
  sqlite3_extended_result_codes(db_, 1);
  // Reads through a memory map skip a system call per page: a keyed read is a handful of pages.
  sqlite3_exec(db_, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);

  // Nothing here writes: a foreign or damaged file is left exactly as it was found.
  int16_t status = kStatusNotARecordFile;
  sqlite3_stmt* statement = Cached("PRAGMA application_id");
  if (statement == nullptr) {
    status = StatusFromSqlite(sqlite3_errcode(db_));
  } else {
    Reset reset(statement);
    rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW) {
      status = StatusFromSqlite(rc);
    } else if (sqlite3_column_int(statement, 0) == kApplicationId) {
      status = kStatusSuccess;
    }
  }
  if (status == kStatusSuccess) {
    statement = Cached("SELECT format, version, specification, owner FROM record_file");
    if (statement == nullptr) {
      status = sqlite3_errcode(db_) == SQLITE_ERROR ? int16_t{kStatusIoError}
                                                    : StatusFromSqlite(sqlite3_errcode(db_));
    } else {
      Reset reset(statement);
      rc = sqlite3_step(statement);
      if (rc != SQLITE_ROW) {
        status = rc == SQLITE_DONE ? int16_t{kStatusIoError} : StatusFromSqlite(rc);
      } else if (sqlite3_column_int(statement, 1) != kFormatVersion) {
        status = kStatusNotARecordFile;
      } else if (DecodeSpecification(BlobAt(statement, 2), &spec_) != kStatusSuccess) {
        status = kStatusIoError;
      } else {
        owner_ = std::string(BlobAt(statement, 3));
      }
    }
  }
  if (status == kStatusSuccess) {
    seeks_.assign(spec_.Keys.size(), {});
    pending_counts_.assign(spec_.Keys.size() + 1, 0);
    // Every key column must be there: a schema that lost one is a damaged file.
    std::string probe = "SELECT position, data";
    for (size_t k = 0; k < spec_.Keys.size(); ++k) probe += ", " + Column(int(k));
    if (Cached(probe + " FROM records LIMIT 0") == nullptr) status = kStatusIoError;
  }
  if (status == kStatusSuccess) {
    sqlite3_stmt* checksum = nullptr;
    checksums_ = sqlite3_prepare_v2(db_, "SELECT checksum FROM records LIMIT 0", -1, &checksum,
                                    nullptr) == SQLITE_OK;
    sqlite3_finalize(checksum);
  }
  if (status != kStatusSuccess) Close();
  return status;
}

sqlite3_stmt* SqliteStore::Cached(const std::string& sql) {
  auto found = cached_.find(sql);
  if (found != cached_.end()) return found->second;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK) {
    return nullptr;
  }
  cached_.emplace(sql, statement);
  return statement;
}

sqlite3_stmt* SqliteStore::Statement(int key, Query query) {
  sqlite3_stmt*& slot = seeks_[key][static_cast<int>(query)];
  if (slot != nullptr) return slot;
  const std::string k = Column(key);
  std::string sql = "SELECT position, data, " + k + " FROM records ";
  switch (query) {
    case Query::kFirst: sql += "ORDER BY " + k + " LIMIT 1"; break;
    case Query::kLast: sql += "ORDER BY " + k + " DESC LIMIT 1"; break;
    case Query::kGreaterOrEqual: sql += "WHERE " + k + " >= ?1 ORDER BY " + k + " LIMIT 1"; break;
    case Query::kGreater: sql += "WHERE " + k + " > ?1 ORDER BY " + k + " LIMIT 1"; break;
    case Query::kLessOrEqual: sql += "WHERE " + k + " <= ?1 ORDER BY " + k + " DESC LIMIT 1"; break;
    case Query::kLess: sql += "WHERE " + k + " < ?1 ORDER BY " + k + " DESC LIMIT 1"; break;
    case Query::kAt: sql += "WHERE position = ?2"; break;
  }
  sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr);
  return slot;
}

sqlite3_stmt* SqliteStore::ExistsStatement(int key) {
  sqlite3_stmt*& slot = seeks_[key][kQueryKinds];
  if (slot != nullptr) return slot;
  const std::string k = Column(key);
  const std::string sql = "SELECT 1 FROM records WHERE " + k + " > ?1 AND " + k + " < ?2 LIMIT 1";
  sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr);
  return slot;
}

int16_t SqliteStore::Find(int key, Seek seek, std::string_view value, uint32_t position,
                          StoredRecord* found) {
  const SeekPlan plan = PlanSeek(seek, spec_.Keys[key].Duplicates, value);
  return SeekOutcome(plan, Run(key, plan.Query, plan.Bound, position, found), *found);
}

int16_t SqliteStore::Run(int key, Query query, std::string_view bound, uint32_t position,
                         StoredRecord* row) {
  sqlite3_stmt* statement = Statement(key, query);
  if (statement == nullptr) return StatusFromSqlite(sqlite3_errcode(db_));
  Reset reset(statement);
  if (query == Query::kAt) {
    sqlite3_bind_int64(statement, 2, position);
  } else if (query != Query::kFirst && query != Query::kLast) {
    sqlite3_bind_blob(statement, 1, bound.empty() ? "" : bound.data(), int(bound.size()),
                      SQLITE_STATIC);
  }
  int rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE && query != Query::kAt) {
    // The far end of the key first, which is cheap; only an end beyond the seek is looked at
    // again with the seek in one snapshot, so that a record another program added between the
    // two reads is not taken for damage.
    int16_t status = ConfirmEnd(key, query, bound);
    if (status != kStatusIoError) return status;
    const bool own = !in_transaction_ && sqlite3_get_autocommit(db_);
    if (own) {
      if (const int16_t begun = Step("BEGIN"); begun != kStatusSuccess) return begun;
    }
    sqlite3_reset(statement);
    rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) {
      status = ConfirmEnd(key, query, bound);
    } else if (rc == SQLITE_ROW) {
      status = Row(statement, row);
    } else {
      status = StatusFromSqlite(rc);
    }
    // Ended before the commit, which would otherwise wait for the statement to let go.
    sqlite3_reset(statement);
    if (own) {
      if (const int16_t committed = Step("COMMIT"); committed != kStatusSuccess) {
        // A read snapshot left open would hold back every later read on this connection.
        (void)Step("ROLLBACK");
        if (status == kStatusSuccess) status = committed;
      }
    }
    return status;
  }
  if (rc == SQLITE_DONE) return kStatusNoRecordAtPosition;
  if (rc != SQLITE_ROW) return StatusFromSqlite(rc);
  return Row(statement, row);
}

int16_t SqliteStore::BeginWalk(int key) {
  if (in_transaction_ || walk_ != nullptr || key < 0 || key >= int(spec_.Keys.size())) {
    return kStatusInvalidOperation;
  }
  if (const int16_t begun = Step("BEGIN"); begun != kStatusSuccess) return begun;
  // The count in the same snapshot as the records, so that the two must agree.
  sqlite3_stmt* count = Cached("SELECT record_count FROM record_file");
  int16_t status = kStatusSuccess;
  if (count == nullptr) {
    status = StatusFromSqlite(sqlite3_errcode(db_));
  } else {
    Reset reset(count);
    const int rc = sqlite3_step(count);
    if (rc == SQLITE_ROW) {
      walk_left_ = sqlite3_column_int64(count, 0);
    } else {
      status = rc == SQLITE_DONE ? int16_t{kStatusIoError} : StatusFromSqlite(rc);
    }
  }
  if (status == kStatusSuccess) {
    const std::string k = Column(key);
    walk_ = Cached("SELECT position, data, " + k + " FROM records ORDER BY " + k);
    if (walk_ == nullptr) status = StatusFromSqlite(sqlite3_errcode(db_));
  }
  if (status != kStatusSuccess) EndWalk();
  return status;
}

int16_t SqliteStore::WalkNext(StoredRecord* row) {
  if (walk_ == nullptr) return kStatusInvalidOperation;
  const int rc = sqlite3_step(walk_);
  if (rc == SQLITE_DONE) return walk_left_ == 0 ? kStatusEndOfFile : kStatusIoError;
  if (rc != SQLITE_ROW) return StatusFromSqlite(rc);
  if (--walk_left_ < 0) return kStatusIoError;
  return Row(walk_, row);
}

void SqliteStore::EndWalk() {
  if (walk_ != nullptr) sqlite3_reset(walk_);
  walk_ = nullptr;
  walk_left_ = 0;
  if (db_ != nullptr && !sqlite3_get_autocommit(db_)) (void)Step("COMMIT");
}

// A damaged index can end a walk early without an error: a seek past the last record it still
// reaches finds nothing although the key's far end lies beyond. That end is one more seek, taken
// only when a walk ends, and the walk then ends with the damaged-file status instead of passing
// off the records it reached as the whole file.
int16_t SqliteStore::ConfirmEnd(int key, Query query, std::string_view bound) {
  sqlite3_stmt* end = Statement(key, Upward(query) ? Query::kLast : Query::kFirst);
  if (end == nullptr) return StatusFromSqlite(sqlite3_errcode(db_));
  Reset reset(end);
  const int rc = sqlite3_step(end);
  if (rc == SQLITE_DONE) return kStatusEndOfFile;
  if (rc != SQLITE_ROW) return StatusFromSqlite(rc);
  const int order = BlobAt(end, 2).compare(bound);
  bool beyond = false;
  switch (query) {
    case Query::kFirst: case Query::kLast: beyond = true; break;
    case Query::kGreaterOrEqual: beyond = order >= 0; break;
    case Query::kGreater: beyond = order > 0; break;
    case Query::kLessOrEqual: beyond = order <= 0; break;
    case Query::kLess: beyond = order < 0; break;
    default: break;
  }
  return beyond ? int16_t{kStatusIoError} : int16_t{kStatusEndOfFile};
}

int16_t SqliteStore::Row(sqlite3_stmt* statement, StoredRecord* row) const {
  const int64_t found = sqlite3_column_int64(statement, 0);
  std::string_view data = BlobAt(statement, 1);
  // A record of the wrong size, or out of the position range, can only come from damage.
  if (found < 1 || found > 0xFFFFFFFF || data.size() != spec_.RecordLength) return kStatusIoError;
  row->Position = static_cast<uint32_t>(found);
  row->Data.assign(data);
  row->Cursor.assign(BlobAt(statement, 2));
  return kStatusSuccess;
}

int16_t SqliteStore::Step(const char* sql) {
  sqlite3_stmt* statement = Cached(sql);
  if (statement == nullptr) return StatusFromSqlite(sqlite3_errcode(db_));
  Reset reset(statement);
  return StatusFromSqlite(sqlite3_step(statement));
}

}  // namespace texlista::recordmanager::sqlite
