// The writes of a record file on the record server: each in the block's transaction or one of its
// own, keeping the catalogue's last position and counts true beside the rows; the bulk load.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "recordmanager/postgres/server_store.h"
#include "recordmanager/key_columns.h"

namespace texlista::recordmanager::postgres {

int16_t ServerStore::WriteBegin(int64_t* last_position, int64_t* records,
                                std::vector<int64_t>* unique, bool one_statement) {
  ahead_.clear();
  if (session_ == nullptr || !open_) return kStatusFileNotOpen;
  if (!writable_) return kStatusAccessDenied;
  int16_t status = Resume();
  if (status != kStatusSuccess) return status;
  savepoint_open_ = in_transaction_ && !(one_statement && counts_held_);
  if (!in_transaction_) {
    status = session_->Simple("BEGIN");
  } else if (savepoint_open_) {
    status = session_->Simple("SAVEPOINT write");
  }
  if (status != kStatusSuccess) {
    savepoint_open_ = false;
    return status;
  }
  if (!counts_held_) {
    // The file's row, locked: writers of one file go one at a time, each seeing the others' work.
    Rows result;
    status = session_->Prepared(
        "write_lock",
        "SELECT last_position, record_count, unique_values FROM texlista_file WHERE id = $1 FOR UPDATE",
        {Param::Int4(id_)}, &result);
    if (status == kStatusSuccess && result.rows() != 1) status = kStatusIoError;
    if (status != kStatusSuccess) return WriteEnd(status);
    held_last_ = result.int8(0, 0);
    held_records_ = result.int8(0, 1);
    held_unique_ = UnpackCounts(result.bytes(0, 2), spec_.Keys.size());
    counts_held_ = true;
  }
  *last_position = held_last_;
  *records = held_records_;
  *unique = held_unique_;
  return kStatusSuccess;
}

int16_t ServerStore::WriteEnd(int16_t status) {
  if (in_transaction_) {
    if (!savepoint_open_) return status;
    savepoint_open_ = false;
    if (status != kStatusSuccess) session_->Simple("ROLLBACK TO SAVEPOINT write");
    const int16_t released = session_->Simple("RELEASE SAVEPOINT write");
    // A failed first write of the transaction rolled back its lock of the row too.
    if (status != kStatusSuccess && counts_held_ && !counts_changed_) ForgetCounts();
    return status != kStatusSuccess ? status : released;
  }
  if (status == kStatusSuccess && counts_changed_) status = WriteCounts();
  ForgetCounts();
  if (status != kStatusSuccess) {
    session_->Simple("ROLLBACK");
    return status;
  }
  const int16_t committed = session_->Simple("COMMIT");
  if (committed != kStatusSuccess) session_->Simple("ROLLBACK");
  return committed;
}

int16_t ServerStore::SaveCounts(int64_t last_position, int64_t records,
                                const std::vector<int64_t>& unique) {
  held_last_ = last_position;
  held_records_ = records;
  held_unique_ = unique;
  counts_changed_ = true;
  return kStatusSuccess;
}

int16_t ServerStore::WriteCounts() {
  return session_->Prepared(
      "write_counts",
      "UPDATE texlista_file SET last_position = $2, record_count = $3, unique_values = $4"
      " WHERE id = $1",
      {Param::Int4(id_), Param::Int8(held_last_), Param::Int8(held_records_),
       Param::Bytes(PackCounts(held_unique_))});
}

void ServerStore::ForgetCounts() {
  counts_held_ = false;
  counts_changed_ = false;
}

int16_t ServerStore::ValueExists(int key, std::string_view column, bool* exists) {
  const std::string k = KeyColumnName(key);
  Rows result;
  // The column of a duplicates key ends in the position; the value is what stands before it.
  const std::string_view form = column.substr(0, column.size() - 4);
  const int16_t status = session_->Prepared(
      "exists_" + std::to_string(id_) + "_" + std::to_string(key),
      "SELECT 1 FROM " + Table() + " WHERE " + k + " > $1 AND " + k + " < $2 LIMIT 1",
      {Param::Bytes(form), Param::Bytes(UpperBound(form))}, &result);
  *exists = result.rows() > 0;
  return status;
}

int16_t ServerStore::Insert(std::string_view record, int key, StoredRecord* row) {
  int64_t last = 0, records = 0;
  std::vector<int64_t> unique;
  int16_t status = WriteBegin(&last, &records, &unique, /*one_statement=*/true);
  if (status != kStatusSuccess) return status;
  // Positions are never handed out twice: a deleted record's number does not come back.
  const int64_t position = last + 1;
  if (position > kLastPosition) return WriteEnd(kStatusIoError);
  std::vector<std::string> columns;
  for (const KeyDefinition& definition : spec_.Keys) {
    columns.push_back(KeyColumn(spec_, definition, record, static_cast<uint32_t>(position)));
  }
  // One statement: the row, unless a unique key refuses it (then nothing, and no error that would
  // spoil the transaction), and for each duplicates key whether its value was there before.
  std::string names = "position, data", values = "$1, $2", exists;
  std::vector<Param> params = {Param::Int8(position), Param::Bytes(record)};
  for (size_t k = 0; k < columns.size(); ++k) {
    const std::string column = KeyColumnName(int(k));
    names += ", " + column;
    values += ", $" + std::to_string(params.size() + 1);
    params.push_back(Param::Bytes(columns[k]));
  }
  for (size_t k = 0; k < columns.size(); ++k) {
    if (!spec_.Keys[k].Duplicates) continue;
    // The column of a duplicates key ends in the position; the value is what stands before it.
    const std::string_view form = std::string_view(columns[k]).substr(0, columns[k].size() - 4);
    const std::string column = KeyColumnName(int(k));
    exists += ", EXISTS(SELECT 1 FROM " + Table() + " WHERE " + column + " > $" +
              std::to_string(params.size() + 1) + " AND " + column + " < $" +
              std::to_string(params.size() + 2) + ")";
    params.push_back(Param::Bytes(form));
    params.push_back(Param::Bytes(UpperBound(form)));
  }
  Rows added;
  status = session_->Prepared("add_" + std::to_string(id_),
                              "WITH added AS (INSERT INTO " + Table() + "(" + names + ") VALUES(" +
                                  values + ") ON CONFLICT DO NOTHING RETURNING 1)"
                                  " SELECT (SELECT count(*) FROM added) > 0" + exists,
                              params, &added);
  if (status == kStatusSuccess && added.rows() != 1) status = kStatusIoError;
  if (status == kStatusSuccess && !added.boolean(0, 0)) status = kStatusDuplicateKey;
  for (size_t k = 0, column = 1; k < spec_.Keys.size() && status == kStatusSuccess; ++k) {
    if (spec_.Keys[k].Duplicates && !added.boolean(0, int(column++))) ++unique[k];
  }
  if (status == kStatusSuccess) status = SaveCounts(position, records + 1, unique);
  status = WriteEnd(status);
  if (status == kStatusSuccess) {
    row->Position = static_cast<uint32_t>(position);
    row->Data.assign(record);
    row->Cursor = columns[key];
  }
  return status;
}

int16_t ServerStore::Update(uint32_t position, std::string_view record, int key,
                            std::string* cursor) {
  int64_t last = 0, records = 0;
  std::vector<int64_t> unique;
  int16_t status = WriteBegin(&last, &records, &unique);
  if (status != kStatusSuccess) return status;
  std::vector<StoredRecord> old;
  status = Fetch(0, Query::kAt, {}, position, 1, &old);
  if (status == kStatusSuccess && old.empty()) status = kStatusNoRecordAtPosition;
  if (status != kStatusSuccess) return WriteEnd(status);
  std::vector<std::string> before, after;
  for (const KeyDefinition& definition : spec_.Keys) {
    before.push_back(KeyColumn(spec_, definition, old[0].Data, position));
    after.push_back(KeyColumn(spec_, definition, record, position));
  }
  std::vector<int> changed;
  for (size_t k = 0; k < spec_.Keys.size(); ++k) {
    if (before[k] == after[k]) continue;
    // The raw bytes decide: a case-insensitive key may change its letters' case and stay equal.
    if (!spec_.Keys[k].Modifiable &&
        RawKey(spec_.Keys[k], old[0].Data) != RawKey(spec_.Keys[k], record)) {
      return WriteEnd(kStatusKeyNotModifiable);
    }
    changed.push_back(int(k));
  }
  for (int k : changed) {
    if (status != kStatusSuccess || !spec_.Keys[k].Duplicates) continue;
    bool exists = false;
    status = ValueExists(k, after[k], &exists);
    if (!exists) ++unique[k];
  }
  std::string sql = "UPDATE " + Table() + " SET data = $2";
  std::vector<Param> params = {Param::Int8(position), Param::Bytes(record)};
  for (size_t k = 0; k < after.size(); ++k) {
    sql += ", " + KeyColumnName(int(k)) + " = $" + std::to_string(k + 3);
    params.push_back(Param::Bytes(after[k]));
  }
  if (status == kStatusSuccess) {
    status = session_->Prepared("update_" + std::to_string(id_), sql + " WHERE position = $1", params);
  }
  for (int k : changed) {
    if (status != kStatusSuccess || !spec_.Keys[k].Duplicates) continue;
    bool remains = false;
    status = ValueExists(k, before[k], &remains);
    if (!remains) --unique[k];
  }
  if (status == kStatusSuccess) status = SaveCounts(last, records, unique);
  status = WriteEnd(status);
  if (status == kStatusSuccess && cursor != nullptr) *cursor = after[key];
  return status;
}

int16_t ServerStore::Delete(uint32_t position) {
  int64_t last = 0, records = 0;
  std::vector<int64_t> unique;
  int16_t status = WriteBegin(&last, &records, &unique);
  if (status != kStatusSuccess) return status;
  Rows removed;
  status = session_->Prepared("delete_" + std::to_string(id_),
                              "DELETE FROM " + Table() + " WHERE position = $1 RETURNING data",
                              {Param::Int8(position)}, &removed);
  if (status == kStatusSuccess && removed.rows() == 0) status = kStatusNoRecordAtPosition;
  for (size_t k = 0; k < spec_.Keys.size() && status == kStatusSuccess; ++k) {
    if (!spec_.Keys[k].Duplicates) continue;
    bool remains = false;
    status = ValueExists(int(k), KeyColumn(spec_, spec_.Keys[k], removed.bytes(0, 0), position), &remains);
    if (!remains) --unique[k];
  }
  if (status == kStatusSuccess) status = SaveCounts(last, records - 1, unique);
  return WriteEnd(status);
}

int16_t ServerStore::Load(const std::function<int16_t(std::string* record)>& next) {
  if (in_transaction_) return kStatusInvalidOperation;
  int64_t last = 0, records = 0;
  std::vector<int64_t> unique;
  int16_t status = WriteBegin(&last, &records, &unique);
  if (status != kStatusSuccess) return status;
  // The COPY lasts as long as the caller takes to give the records (a copy from another file reads
  // them as it goes) and the indexes take to build: the session's few seconds per statement, meant
  // for the program's calls, would cut off every large load. For this transaction only.
  std::string drop = "SET LOCAL statement_timeout = 0;";
  for (size_t k = 0; k < spec_.Keys.size(); ++k) {
    drop += "DROP INDEX " + Table() + "_" + KeyColumnName(int(k)) + ";";
  }
  status = session_->Simple(drop.c_str());
  if (status != kStatusSuccess) return WriteEnd(status);

  // Binary COPY: a header, then per row a field count and each field as length and bytes.
  auto put16 = [](std::string& out, uint16_t v) {
    out.push_back(char(v >> 8));
    out.push_back(char(v & 0xFF));
  };
  auto put32 = [](std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
  };
  const uint16_t fields = static_cast<uint16_t>(2 + spec_.Keys.size());
  std::string record;
  int64_t position = last;
  bool header = true, done = false;
  std::string copy = "COPY " + Table() + "(position, data";
  for (size_t k = 0; k < spec_.Keys.size(); ++k) copy += ", " + KeyColumnName(int(k));
  copy += ") FROM STDIN (FORMAT binary)";
  status = session_->CopyIn(copy, [&](std::string* chunk, int16_t* abort) {
    if (done) return false;
    chunk->clear();
    if (header) {
      chunk->append("PGCOPY\n\xff\r\n\0", 11);
      put32(*chunk, 0);
      put32(*chunk, 0);
      header = false;
    }
    while (chunk->size() < (1u << 20)) {
      const int16_t got = next(&record);
      if (got == kStatusEndOfFile) {
        put16(*chunk, 0xFFFF);
        done = true;
        break;
      }
      if (got != kStatusSuccess || record.size() != spec_.RecordLength || position >= kLastPosition) {
        *abort = got != kStatusSuccess ? got
                 : position >= kLastPosition ? int16_t{kStatusIoError}
                                             : int16_t{kStatusInvalidRecordLength};
        return false;
      }
      ++position;
      put16(*chunk, fields);
      put32(*chunk, 8);
      for (int shift = 56; shift >= 0; shift -= 8) chunk->push_back(char((position >> shift) & 0xFF));
      put32(*chunk, static_cast<uint32_t>(record.size()));
      chunk->append(record);
      for (const KeyDefinition& definition : spec_.Keys) {
        const std::string column = KeyColumn(spec_, definition, record, static_cast<uint32_t>(position));
        put32(*chunk, static_cast<uint32_t>(column.size()));
        chunk->append(column);
      }
    }
    return true;
  });
  if (status != kStatusSuccess) return WriteEnd(status);
  // A key value given twice fails here, and with it the whole load.
  std::string build;
  for (size_t k = 0; k < spec_.Keys.size(); ++k) {
    const std::string column = KeyColumnName(int(k));
    build += "CREATE UNIQUE INDEX " + Table() + "_" + column + " ON " + Table() + "(" + column + ");";
  }
  status = session_->Simple(build.c_str());
  for (size_t k = 0; k < spec_.Keys.size() && status == kStatusSuccess; ++k) {
    if (spec_.Keys[k].Duplicates) {
      status = CountUniqueValues(*session_, Table(), int(k), spec_.Keys[k].Length, &unique[k]);
    }
  }
  if (status == kStatusSuccess) status = SaveCounts(position, records + (position - last), unique);
  return WriteEnd(status);
}

int16_t ServerStore::SetOwner(std::string_view owner) {
  int64_t last = 0, records = 0;
  std::vector<int64_t> unique;
  int16_t status = WriteBegin(&last, &records, &unique);
  if (status != kStatusSuccess) return status;
  status = session_->Prepared("set_owner", "UPDATE texlista_file SET owner = $2 WHERE id = $1",
                              {Param::Int4(id_), Param::Bytes(owner)});
  status = WriteEnd(status);
  if (status == kStatusSuccess) owner_.assign(owner);
  return status;
}

int16_t ServerStore::Begin() {
  ahead_.clear();
  if (!writable_) return kStatusAccessDenied;
  if (in_transaction_) return kStatusInvalidOperation;
  int16_t status = Resume();
  if (status == kStatusSuccess) status = session_->Simple("BEGIN");
  if (status == kStatusSuccess) in_transaction_ = true;
  ForgetCounts();
  return status;
}

int16_t ServerStore::Commit() {
  ahead_.clear();
  if (!in_transaction_) return kStatusInvalidOperation;
  in_transaction_ = false;
  const bool counts_changed = counts_changed_;
  ForgetCounts();
  // The server ends a transaction that met an error with a rollback, even when asked to commit.
  int16_t status = session_->transaction_failed() ? int16_t{kStatusIoError} : int16_t{kStatusSuccess};
  if (status != kStatusSuccess) NoteServerError("a write of the transaction failed; nothing of it was kept");
  if (status == kStatusSuccess && counts_changed) status = WriteCounts();
  if (status == kStatusSuccess) status = session_->Simple("COMMIT");
  if (status != kStatusSuccess) session_->Simple("ROLLBACK");
  return status;
}

int16_t ServerStore::Rollback() {
  ahead_.clear();
  if (!in_transaction_) return kStatusInvalidOperation;
  in_transaction_ = false;
  ForgetCounts();
  // A transaction whose connection broke was never committed: the server ended it with the
  // connection, and nothing of it was kept. Undoing it has nothing left to fail.
  if (session_->broken()) return kStatusSuccess;
  return session_->Simple("ROLLBACK");
}

}  // namespace texlista::recordmanager::postgres
