/*
 * Opens a record file read-only with its gate held shared, then runs three checks in order:
 * SQLite's integrity check, a scan of every record, and a comparison of the counts against Stat.
 * The scan checks each position's range, the record length, every stored key column against one
 * recomputed from the record, and, where present, the checksum. It also counts records and the
 * distinct values of each duplicates key. Each problem goes into Findings, and the first status
 * failure stops the run.
 */
#include "recordmanager/sqlite/verify.h"

#include <sqlite3.h>

#include "recordmanager/sqlite/sqlite_store.h"
#include "recordmanager/sqlite/sqlite_locks.h"
#include "recordmanager/file_check.h"
#include "recordmanager/key_columns.h"
#include "recordmanager/protocol.h"

namespace texlista::recordmanager::sqlite {
namespace {

// Every result row other than "ok" becomes a finding prefixed "storage: ". The statement is
// finalized before the loop's last status is judged.
int16_t CheckIntegrity(sqlite3* db, Findings& findings) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) != SQLITE_OK) {
    return StatusFromSqlite(sqlite3_errcode(db));
  }
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    const std::string line = text == nullptr ? "" : text;
    if (line != "ok") findings.Add("storage: " + line);
  }
  sqlite3_finalize(statement);
  return rc == SQLITE_DONE ? int16_t{kStatusSuccess} : StatusFromSqlite(rc);
}

// Adds to `*records`, `*unique` and `*unchecked` instead of setting them, so the caller must start
// them at zero. Selected columns are 0 for the position, 1 for the data and 2 onward for the keys,
// so the checksum follows them. For example, three keys put the checksum at column 5.
int16_t CheckRecords(SqliteStore& db, Findings& findings, int64_t* records,
                     std::vector<int64_t>* unique, int64_t* unchecked) {
  const FileSpecification& file_spec = db.Specification();
  std::string sql = "SELECT position, data";
  for (size_t k = 0; k < file_spec.Keys.size(); ++k) sql += ", " + KeyColumnName(int(k));
  const int checksum_column = int(file_spec.Keys.size()) + 2;
  sql += db.KeepsChecksums() ? ", checksum FROM records" : " FROM records";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.connection(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    return kStatusIoError;
  }
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    ++*records;
    const int64_t position = sqlite3_column_int64(statement, 0);
    const std::string_view data = BlobAt(statement, 1);
    const std::string where = "record " + std::to_string(position) + ": ";
    if (position < 1 || position > 0xFFFFFFFF) findings.Add(where + "position out of range");
    // A record of the wrong length is still counted, but its key and checksum checks are skipped,
    // since they would only repeat the same fault.
    if (data.size() != file_spec.RecordLength) {
      findings.Add(where + "length " + std::to_string(data.size()));
      continue;
    }
    for (size_t k = 0; k < file_spec.Keys.size(); ++k) {
      if (BlobAt(statement, int(k) + 2) !=
          KeyColumn(file_spec, file_spec.Keys[k], data, static_cast<uint32_t>(position))) {
        findings.Add(where + "key " + std::to_string(k) + " does not match the record");
      }
    }
    // A record counts as unchecked when the file keeps no checksums or its checksum is NULL.
    if (!db.KeepsChecksums() || sqlite3_column_type(statement, checksum_column) == SQLITE_NULL) {
      ++*unchecked;
    } else if (sqlite3_column_int64(statement, checksum_column) !=
               RecordChecksum(static_cast<uint32_t>(position), data)) {
      findings.Add(where + "its bytes do not match its checksum");
    }
  }
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE) return StatusFromSqlite(rc);

  // A unique key's count is the record count. A duplicates key's count is the number of value
  // changes along its sorted column, with the 4 trailing position bytes dropped. For example,
  // columns A|1, A|2 and B|3 give 2.
  for (size_t k = 0; k < file_spec.Keys.size(); ++k) {
    const KeyDefinition& key = file_spec.Keys[k];
    if (!key.Duplicates) {
      (*unique)[k] = *records;
      continue;
    }
    const std::string column = KeyColumnName(int(k));
    sql = "SELECT " + column + " FROM records ORDER BY " + column;
    if (sqlite3_prepare_v2(db.connection(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      return kStatusIoError;
    }
    std::string previous;
    bool first = true;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      std::string_view value = BlobAt(statement, 0);
      // A column shorter than 4 bytes counts as the empty value.
      value = value.substr(0, value.size() >= 4 ? value.size() - 4 : 0);
      if (first || value != previous) ++(*unique)[k];
      previous.assign(value);
      first = false;
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) return StatusFromSqlite(rc);
  }
  return kStatusSuccess;
}

}  // namespace

// Probe runs before the locks so that a missing file or a non-record file is reported as such. If
// any step up to Stat fails, it is noted as a finding and returned as kStatusFileInUse or else as
// an I/O error. CheckCounts then compares the scan's totals with Stat's.
int16_t VerifyRecordFile(const std::string& path, std::string* report) {
  if (report != nullptr) report->clear();
  SqliteStore db;
  int16_t status = db.Probe(path);
  if (status != kStatusSuccess) return status;
  LockFile locks;
  if (!locks.Open(path)) return kStatusAccessDenied;
  if (!locks.LockGate(false)) return kStatusFileInUse;
  status = db.Open(path, true);
  if (status != kStatusSuccess) return status;

  Findings findings(report);
  status = CheckIntegrity(db.connection(), findings);
  int64_t records = 0;
  std::vector<int64_t> unique(db.Specification().Keys.size(), 0);
  int64_t unchecked = 0;  // records without a checksum
  if (status == kStatusSuccess) status = CheckRecords(db, findings, &records, &unique, &unchecked);
  std::string stat;
  if (status == kStatusSuccess) status = db.Stat(&stat);
  if (status != kStatusSuccess) {
    findings.Add("cannot be read to the end (status " + std::to_string(status) + ")");
    return status == kStatusFileInUse ? status : int16_t{kStatusIoError};
  }
  status = CheckCounts(stat, records, unique, findings, report);
  if (status != kStatusSuccess) return status;
  if (report != nullptr) {
    // What the checksums could not vouch for: a changed byte outside the keys goes unseen there.
    if (!db.KeepsChecksums()) {
      *report += "the file keeps no record checksums: changes outside the keys cannot be seen\n";
    } else if (unchecked > 0) {
      *report += std::to_string(unchecked) +
                 " records without a checksum: changes outside their keys cannot be seen\n";
    }
  }
  return kStatusSuccess;
}

}  // namespace texlista::recordmanager::sqlite
