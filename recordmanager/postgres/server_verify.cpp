/*
 * Checks a record file kept on the server from its rows. It probes the file, takes its lock gate
 * shared and opens it through ServerStore, then reads the catalogue row, every record, each key's
 * index and the unique-value counts inside one read-only repeatable-read transaction. CheckRecords
 * pages through the records table by position, CheckIndexes looks each key's index up in pg_index,
 * and each damage line goes to Findings. A failure is reported as damage only when the
 * server_fault lambda finds no refused statement or broken connection; otherwise its status is
 * returned as it stands.
 */
#include "recordmanager/postgres/server_verify.h"

#include <cstdint>
#include <vector>

#include "recordmanager/postgres/server_locks.h"
#include "recordmanager/postgres/server_store.h"
#include "recordmanager/protocol.h"
#include "recordmanager/file_check.h"
#include "recordmanager/key_columns.h"

namespace texlista::recordmanager::postgres {
namespace {

// Rows read at once: each batch is one statement, well inside the session's statement limit.
constexpr int kBatch = 5000;

// Every row of `table`, by position: where it stands, its length, its key columns.
int16_t CheckRecords(ServerConnection& session, const std::string& table, const FileSpecification& file_spec,
                     int64_t last_position, Findings& findings, int64_t* records) {
  // Key k's stored column follows position and data, so it is read at column k + 2 of each row.
  std::string sql = "SELECT position, data";
  for (size_t k = 0; k < file_spec.Keys.size(); ++k) sql += ", " + KeyColumnName(int(k));
  sql += " FROM " + table + " WHERE position > $1 ORDER BY position LIMIT " + std::to_string(kBatch);
  // Batches go by position rather than by offset: each statement asks for positions above the last
  // one read. A table holding positions 1 to 7000 is read as 1 to 5000, then 5001 to 7000.
  int64_t after = INT64_MIN;
  for (;;) {
    Rows rows;
    const int16_t status = session.Exec(sql, {Param::Int8(after)}, &rows);
    if (status != kStatusSuccess) return status;
    for (int r = 0; r < rows.rows(); ++r) {
      // Every row read is counted, including those with findings, so the total can be compared
      // with the stored count.
      ++*records;
      const int64_t position = rows.int8(r, 0);
      after = position;
      const std::string_view data = rows.bytes(r, 1);
      const std::string where = "record " + std::to_string(position) + ": ";
      if (position < 1 || position > 0xFFFFFFFF) findings.Add(where + "position out of range");
      if (position > last_position) {
        findings.Add(where + "above the last position handed out (" + std::to_string(last_position) + ")");
      }
      // Key columns are not recomputed from a record of the wrong length, so such a record gives
      // one finding.
      if (data.size() != file_spec.RecordLength) {
        findings.Add(where + "length " + std::to_string(data.size()));
        continue;
      }
      for (size_t k = 0; k < file_spec.Keys.size(); ++k) {
        const std::string expected =
            KeyColumn(file_spec, file_spec.Keys[k], data, static_cast<uint32_t>(position));
        if (rows.bytes(r, int(k) + 2) != expected) {
          findings.Add(where + "key " + std::to_string(k) + " does not match the record");
        }
      }
    }
    // A short batch ends the reading. If the last batch holds exactly kBatch rows, one more
    // statement runs and returns none.
    if (rows.rows() < kBatch) return kStatusSuccess;
  }
}

// Each key's unique index, present and valid.
int16_t CheckIndexes(ServerConnection& session, const std::string& table, size_t keys, Findings& findings) {
  Rows indexes;
  const int16_t status = session.Exec(
      "SELECT c.relname::text::bytea, i.indisvalid AND i.indisunique FROM pg_index i"
      " JOIN pg_class c ON c.oid = i.indexrelid WHERE i.indrelid = '" + table + "'::regclass",
      {}, &indexes);
  if (status != kStatusSuccess) return status;
  for (size_t k = 0; k < keys; ++k) {
    // The expected index name is the table name, an underscore and the key's column name. A key
    // with no row of that name is reported as having no index.
    const std::string name = table + "_" + KeyColumnName(int(k));
    int found = -1;
    for (int r = 0; r < indexes.rows(); ++r) {
      if (indexes.bytes(r, 0) == name) found = r;
    }
    if (found < 0) {
      findings.Add("key " + std::to_string(k) + ": no index");
    } else if (!indexes.boolean(found, 1)) {
      findings.Add("key " + std::to_string(k) + ": its index is not valid or not unique");
    }
  }
  return kStatusSuccess;
}

}  // namespace

int16_t VerifyServerFile(const std::string& conninfo, const std::string& root,
                         const std::filesystem::path& path, std::string* report) {
  // The report is cleared first, so it holds only this check's findings.
  if (report != nullptr) report->clear();
  ServerStore store(conninfo, root);
  int16_t status = store.Probe(path);
  if (status != kStatusSuccess) return status;
  ServerLocks locks(store);
  if (!locks.Open(path)) return kStatusIoError;
  // A gate held exclusively elsewhere gives status 85, before any row is read.
  if (!locks.LockGate(false)) return kStatusFileInUse;
  Findings findings(report);
  // A statement the server refused, or a connection that went away, says nothing of the file:
  // the caller reports the status with the server's reason, not as damage.
  auto server_fault = [&store] {
    const ServerConnection* session = store.session();
    return session != nullptr && (session->broken() || !session->LastErrorText().empty());
  };
  status = store.Open(path, true);
  if (status != kStatusSuccess) {
    // An I/O error from Open with no refused statement and no broken connection is put down to the
    // stored specification.
    if (status == kStatusIoError && !server_fault()) {
      findings.Add("the stored file specification does not decode");
    }
    return status;
  }
  ServerConnection& session = *store.session();
  const FileSpecification& file_spec = store.Specification();
  const std::string table = RecordsTable(store.file_id());

  // One snapshot for the rows and the counts: a program writing meanwhile cannot make them
  // disagree.
  status = session.Simple("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  if (status != kStatusSuccess) return status;
  Rows catalogue;
  status = session.Exec("SELECT last_position FROM texlista_file WHERE id = $1",
                        {Param::Int4(store.file_id())}, &catalogue);
  // A catalogue with other than exactly one row for the file is an I/O error. With no server error
  // text it ends below as the "cannot be read to the end" finding.
  if (status == kStatusSuccess && catalogue.rows() != 1) status = kStatusIoError;
  int64_t records = 0;
  if (status == kStatusSuccess) {
    status = CheckRecords(session, table, file_spec, catalogue.int8(0, 0), findings, &records);
  }
  if (status == kStatusSuccess) status = CheckIndexes(session, table, file_spec.Keys.size(), findings);
  std::vector<int64_t> unique(file_spec.Keys.size(), 0);
  // Counting stops at the first failing key, and that status carries on to the end.
  for (size_t k = 0; k < file_spec.Keys.size() && status == kStatusSuccess; ++k) {
    status = CountUniqueValues(session, table, int(k), file_spec.Keys[k].Length, &unique[k]);
  }
  std::string stat;
  if (status == kStatusSuccess) status = store.Stat(&stat);
  // Judged before ROLLBACK, since ROLLBACK is another statement on the same session.
  const bool refused = status != kStatusSuccess && server_fault();
  (void)session.Simple("ROLLBACK");
  if (refused) return status;
  if (status != kStatusSuccess) {
    findings.Add("cannot be read to the end (status " + std::to_string(status) + ")");
    return kStatusIoError;
  }
  // CheckCounts compares the row count and unique-value counts with what Stat reports and gives
  // the final status.
  return CheckCounts(stat, records, unique, findings, report);
}

}  // namespace texlista::recordmanager::postgres
