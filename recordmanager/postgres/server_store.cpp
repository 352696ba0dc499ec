/*
 * Keeps record files on a PostgreSQL server. The catalogue table texlista_file holds each file's
 * folded name, specification, owner and counts, and each file's records live in a table named from
 * its catalogue id, with one bytea column and one unique index per key. A path under the root is
 * folded both the current way and the former way, and each look-up by name accepts either,
 * preferring the current one. ServerStore reaches a session before each probe, create or open; it
 * then answers seeks through Fetch and Step, reads rows ahead for steps, and retries a read once
 * after the session breaks. Create and remove each run in one transaction and need the file's gate
 * advisory lock exclusively, so they report the file in use while anyone holds it shared.
 */
#include "recordmanager/postgres/server_store.h"

#include "recordmanager/postgres/server_locks.h"
#include "recordmanager/key_columns.h"
#include "util/cp850.h"
#include "util/text.h"

namespace texlista::recordmanager::postgres {
namespace {

// For 2 keys this gives one CREATE TABLE with two key columns and 2 CREATE UNIQUE INDEX
// statements, sent as one text. The index can be unique even for keys with duplicates, because the
// key column carries bytes past the key's length that tell them apart.
std::string TableSql(int32_t id, const FileSpecification& file) {
  const std::string table = RecordsTable(id);
  std::string sql = "CREATE TABLE " + table + "(position int8 PRIMARY KEY, data bytea NOT NULL";
  for (size_t k = 0; k < file.Keys.size(); ++k) sql += ", " + KeyColumnName(int(k)) + " bytea NOT NULL";
  sql += ");";
  for (size_t k = 0; k < file.Keys.size(); ++k) {
    const std::string column = KeyColumnName(int(k));
    sql += "CREATE UNIQUE INDEX " + table + "_" + column + " ON " + table + "(" + column + ");";
  }
  return sql;
}

// IF NOT EXISTS lets every create run this: the first create on a server makes the catalogue, and
// later ones leave it as it is.
constexpr const char* kCatalogueSql =
    "CREATE TABLE IF NOT EXISTS texlista_file(id serial PRIMARY KEY, name bytea NOT NULL UNIQUE,"
    " specification bytea NOT NULL, owner bytea NOT NULL, record_count int8 NOT NULL,"
    " last_position int8 NOT NULL, unique_values bytea NOT NULL)";

// A file by its name ($1), or by the name the former folding gave it ($2) when it has none under
// this one. Such a file keeps its former name: a workstation still running the former program
// looks it up by that name only, and renaming the row would hide the file from it.
constexpr const char* kFindByNameSql =
    "SELECT id, name FROM texlista_file WHERE name IN ($1, $2) ORDER BY name <> $1 LIMIT 1";
// Ordered like kFindByNameSql: `name <> $1` is false for the current name and false sorts first,
// so when rows exist under both names the current one is opened.
constexpr const char* kOpenByNameSql =
    "SELECT id, name, specification, owner FROM texlista_file WHERE name IN ($1, $2)"
    " ORDER BY name <> $1 LIMIT 1";

std::string_view Former(std::string_view name, std::string_view former_name) {
  return former_name.empty() ? name : former_name;
}

}  // namespace

// Eight bytes a count, most significant first, with the value taken as unsigned. A count of 5
// packs as seven zero bytes and then 5.
std::string PackCounts(const std::vector<int64_t>& counts) {
  std::string out;
  for (int64_t count : counts) {
    for (int shift = 56; shift >= 0; shift -= 8) {
      out.push_back(static_cast<char>((static_cast<uint64_t>(count) >> shift) & 0xFF));
    }
  }
  return out;
}

// Only whole 8-byte groups are read, so a short buffer leaves the later keys at 0: 12 bytes for 2
// keys give key 0 its count and key 1 zero.
std::vector<int64_t> UnpackCounts(std::string_view bytes, size_t keys) {
  std::vector<int64_t> counts(keys, 0);
  for (size_t k = 0; k < keys && (k + 1) * 8 <= bytes.size(); ++k) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[k * 8 + i]);
    counts[k] = static_cast<int64_t>(value);
  }
  return counts;
}

std::string RecordsTable(int32_t id) { return "texlista_records_" + std::to_string(id); }

// Counts distinct prefixes of `length` bytes, cutting off the bytes that keep duplicates apart, so
// each shared key value counts once. *count is set only on success.
int16_t CountUniqueValues(ServerConnection& session, const std::string& table, int key, int length,
                          int64_t* count) {
  Rows counted;
  const std::string sql = "SELECT count(DISTINCT substring(" + KeyColumnName(key) +
                          " FROM 1 FOR $1))::int8 FROM " + table;
  const int16_t status = session.Exec(sql, {Param::Int4(length)}, &counted);
  if (status == kStatusSuccess) *count = counted.int8(0, 0);
  return status;
}

namespace {

// "\" as "/" and a run of separators as one, letters folded by `letters`.
std::string FoldPath(std::string_view text, std::string (*letters)(std::string_view)) {
  std::string out;
  for (char c : text) {
    const char b = c == '\\' ? '/' : c;
    if (b == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(b);
  }
  return letters(out);
}

// The root's trailing separators go first, and the path must continue past the root after a
// separator. With root D:/Data, the path D:/Data/sub/f.dat gives the folded sub/f.dat, while
// D:/Data, D:/Data/ and D:/Database/f.dat give false.
bool NameUnderRoot(std::string_view root, std::string_view path, std::string (*letters)(std::string_view),
                   std::string* name) {
  // Both folded the same way, so the comparison is as blind to case and separators as the name.
  std::string folded_root = FoldPath(root, letters);
  while (!folded_root.empty() && folded_root.back() == '/') folded_root.pop_back();
  const std::string folded = FoldPath(path, letters);
  // A root of separators only folds to empty and would hold every path, so it is refused.
  if (folded_root.empty() || folded.size() <= folded_root.size() + 1 ||
      folded.compare(0, folded_root.size(), folded_root) != 0 || folded[folded_root.size()] != '/') {
    return false;
  }
  *name = folded.substr(folded_root.size() + 1);
  // ".." would climb out of the root under another name.
  const std::string padded = "/" + *name + "/";
  // The slashes added at both ends let a leading or trailing .. or . match too: ../x becomes
  // /../x/ and is refused.
  return padded.find("/../") == std::string::npos && padded.find("/./") == std::string::npos;
}

// Host paths are UTF-8 and letters fold in code page 850, as the local engine matches names:
// folding the UTF-8 bytes themselves would turn "È" into a broken sequence and "à" into "õ".
std::string FoldLetters(std::string_view text) {
  return util::ToUtf8(util::FoldText(util::FromUtf8(text), util::FoldMode::kKeepAccents));
}

// How names were folded before: each byte of the UTF-8 path as if it were a letter of code page
// 850. Files created then keep that name in the catalogue.
std::string FoldBytes(std::string_view text) { return util::FoldText(text, util::FoldMode::kKeepAccents); }

}  // namespace

bool ServerName(std::string_view root, std::string_view path, std::string* name) {
  return NameUnderRoot(root, path, FoldLetters, name);
}

bool FormerServerName(std::string_view root, std::string_view path, std::string* name) {
  return NameUnderRoot(root, path, FoldBytes, name);
}

// The steps run in this order inside one transaction: a transaction lock on one fixed key so that
// creates queue behind one another, the catalogue, the look-up under both names, the update of the
// found row or a new row, and last the records table. The gate is a session lock and outlives
// ROLLBACK, so `finish` unlocks it after the transaction ends; an opener can take it only once the
// new table is committed.
int16_t CreateServerFile(ServerConnection& session, std::string_view name, const FileSpecification& file,
                         bool replace, std::string_view former_name) {
  int16_t status = session.Simple("BEGIN");
  // A failed BEGIN is reported as a failed create, except when access is refused.
  if (status != kStatusSuccess) return status == kStatusAccessDenied ? status : int16_t{kStatusCreateFailed};
  bool gated = false;
  int32_t gated_id = 0;
  auto finish = [&](int16_t result) {
    if (result == kStatusSuccess) result = session.Simple("COMMIT");
    if (result != kStatusSuccess) session.Simple("ROLLBACK");
    if (gated) session.Exec("SELECT pg_advisory_unlock($1)", {Param::Int8(GateKey(gated_id))});
    return result;
  };
  // Creates are few; one at a time keeps the catalogue's own creation free of races.
  status = session.Exec("SELECT pg_advisory_xact_lock($1)", {Param::Int8(kLockSpace << 32)});
  if (status == kStatusSuccess) status = session.Simple(kCatalogueSql);
  Rows found;
  if (status == kStatusSuccess) {
    status = session.Exec(kFindByNameSql, {Param::Bytes(name), Param::Bytes(Former(name, former_name))},
                          &found);
  }
  if (status != kStatusSuccess) {
    // Only access refusal and in use pass through here; every other failure is a failed create.
    return finish(status == kStatusAccessDenied || status == kStatusFileInUse ? status
                                                                              : int16_t{kStatusCreateFailed});
  }
  const std::string no_counts = PackCounts(std::vector<int64_t>(file.Keys.size(), 0));
  int32_t id = 0;
  if (found.rows() > 0) {
    if (!replace) return finish(kStatusFileExists);
    id = found.int4(0, 0);
    // Replacing a file someone has open would pull it from under them.
    Rows got;
    status = session.Exec("SELECT pg_try_advisory_lock($1)", {Param::Int8(GateKey(id))}, &got);
    if (status != kStatusSuccess) return finish(kStatusCreateFailed);
    // False means another session holds the gate, shared by an open or exclusive by a create or
    // remove.
    if (!got.boolean(0, 0)) return finish(kStatusFileInUse);
    gated = true;
    gated_id = id;
    // The old table is dropped and TableSql below makes it again, since the new specification may
    // have a different number of keys.
    status = session.Simple(("DROP TABLE IF EXISTS " + RecordsTable(id)).c_str());
    if (status == kStatusSuccess) {
      status = session.Exec(
          "UPDATE texlista_file SET specification = $2, owner = ''::bytea, record_count = 0,"
          " last_position = 0, unique_values = $3 WHERE id = $1",
          {Param::Int4(id), Param::Bytes(file.Bytes), Param::Bytes(no_counts)});
    }
  } else {
    Rows inserted;
    status = session.Exec(
        "INSERT INTO texlista_file(name, specification, owner, record_count, last_position,"
        " unique_values) VALUES($1, $2, ''::bytea, 0, 0, $3) RETURNING id",
        {Param::Bytes(name), Param::Bytes(file.Bytes), Param::Bytes(no_counts)}, &inserted);
    if (status == kStatusSuccess) id = inserted.int4(0, 0);
  }
  // The table is made in the same transaction as the catalogue row, so a failure here leaves
  // neither behind.
  if (status == kStatusSuccess) status = session.Simple(TableSql(id, file).c_str());
  if (status != kStatusSuccess && status != kStatusAccessDenied) status = kStatusCreateFailed;
  return finish(status);
}

// Close runs first, so an open transaction is rolled back before the session is given back for
// another store to take.
ServerStore::~ServerStore() {
  Close();
  ServerConnection::GiveBack(conninfo_, std::move(session_));
}

// One UPDATE on the exact name only. The unique name column turns a clash into a duplicate key,
// reported as exists, and no changed row means there is no such file.
int16_t RenameServerFile(ServerConnection& session, std::string_view from, std::string_view to) {
  Rows renamed;
  const int16_t status = session.Exec("UPDATE texlista_file SET name = $2 WHERE name = $1 RETURNING id",
                                      {Param::Bytes(from), Param::Bytes(to)}, &renamed);
  if (status == kStatusDuplicateKey) return kStatusFileExists;
  if (status != kStatusSuccess) return status;
  return renamed.rows() == 0 ? int16_t{kStatusFileNotFound} : int16_t{kStatusSuccess};
}

// The catalogue row is locked FOR UPDATE and the gate is taken exclusively without waiting; then
// the row is deleted and the table dropped in the same transaction. The session gate lock is
// released last, and only when it was taken.
int16_t RemoveServerFile(ServerConnection& session, std::string_view name) {
  int16_t status = session.Simple("BEGIN");
  if (status != kStatusSuccess) return status;
  Rows found;
  status = session.Exec("SELECT id FROM texlista_file WHERE name = $1 FOR UPDATE", {Param::Bytes(name)}, &found);
  if (status == kStatusSuccess && found.rows() == 0) status = kStatusFileNotFound;
  int32_t id = 0;
  bool gated = false;
  if (status == kStatusSuccess) {
    id = found.int4(0, 0);
    // Whoever has the file open holds its gate shared.
    Rows got;
    status = session.Exec("SELECT pg_try_advisory_lock($1)", {Param::Int8(GateKey(id))}, &got);
    gated = status == kStatusSuccess && got.boolean(0, 0);
    if (status == kStatusSuccess && !gated) status = kStatusFileInUse;
  }
  if (status == kStatusSuccess) {
    status = session.Exec("DELETE FROM texlista_file WHERE id = $1", {Param::Int4(id)});
  }
  if (status == kStatusSuccess) {
    status = session.Simple(("DROP TABLE IF EXISTS " + RecordsTable(id)).c_str());
  }
  if (status == kStatusSuccess) status = session.Simple("COMMIT");
  if (status != kStatusSuccess) session.Simple("ROLLBACK");
  if (gated) session.Exec("SELECT pg_advisory_unlock($1)", {Param::Int8(GateKey(id))});
  return status;
}

// The names are set on every call before any connection is made, so a path outside the root fails
// without reaching the server. A broken session is not replaced here; Resume decides that from
// what the session held. Otherwise Take is tried first, and only when it gives nothing does a new
// connection start, with its error noted on failure.
int16_t ServerStore::Reach(const std::filesystem::path& path) {
  if (!ServerName(root_, path.string(), &name_)) return kStatusFileNotFound;
  if (!FormerServerName(root_, path.string(), &former_name_)) former_name_ = name_;
  if (session_ != nullptr) return session_->broken() ? int16_t{kStatusIoError} : int16_t{kStatusSuccess};
  session_ = ServerConnection::Take(conninfo_);
  if (session_ != nullptr) return kStatusSuccess;
  int16_t status = kStatusSuccess;
  std::string error;
  session_ = ServerConnection::Connect(conninfo_, &status, &error);
  if (session_ == nullptr) NoteServerError(error);
  return status;
}

// Needs a session from Reach. name_ is replaced by the found row's name, so it matches the
// catalogue.
int16_t ServerStore::LookUp() {
  Rows result;
  // Sent unnamed, as every statement an open makes once: preparing would cost a round trip more.
  const int16_t status =
      session_->Exec(kFindByNameSql, {Param::Bytes(name_), Param::Bytes(former_name_)}, &result);
  if (status != kStatusSuccess) return status;  // 12 too when no file was ever created there
  if (result.rows() == 0) return kStatusFileNotFound;
  id_ = result.int4(0, 0);
  name_ = result.bytes(0, 1);
  return kStatusSuccess;
}

int16_t ServerStore::Probe(const std::filesystem::path& path) {
  const int16_t status = Reach(path);
  return status != kStatusSuccess ? status : LookUp();
}

// Answers as CreateServerFile would, without changing anything: a missing file is fine, an
// existing one only with `replace`. The gate is not tried, so Create may still report the file in
// use.
int16_t ServerStore::ProbeCreate(const std::filesystem::path& path, bool replace) {
  int16_t status = Reach(path);
  if (status != kStatusSuccess) return status;
  status = LookUp();
  if (status == kStatusFileNotFound) return kStatusSuccess;
  if (status != kStatusSuccess) return status;
  return replace ? int16_t{kStatusSuccess} : int16_t{kStatusFileExists};
}

int16_t ServerStore::Create(const std::filesystem::path& path, const FileSpecification& file,
                            bool replace) {
  int16_t status = Reach(path);
  if (status != kStatusSuccess) return status;
  return CreateServerFile(*session_, name_, file, replace, former_name_);
}

// The specification is decoded before open_ and the other members are set, so a bad specification
// leaves the store closed.
int16_t ServerStore::Open(const std::filesystem::path& path, bool read_only) {
  Close();
  int16_t status = Reach(path);
  if (status != kStatusSuccess) return status;
  Rows result;
  status = session_->Exec(kOpenByNameSql, {Param::Bytes(name_), Param::Bytes(former_name_)}, &result);
  if (status != kStatusSuccess) return status;
  if (result.rows() == 0) return kStatusFileNotFound;
  if (DecodeSpecification(result.bytes(0, 2), &spec_) != kStatusSuccess) return kStatusIoError;
  id_ = result.int4(0, 0);
  name_ = result.bytes(0, 1);
  owner_ = std::string(result.bytes(0, 3));
  writable_ = !read_only;
  open_ = true;
  return kStatusSuccess;
}

// Only kShared passes the gate check, so a gate of kNone fails here too. The fresh session checks,
// in one statement, that the catalogue row still exists with the same specification bytes, and
// takes the shared gate back without waiting.
int16_t ServerStore::Resume() {
  if (session_ == nullptr || !session_->broken()) return kStatusSuccess;
  if (!open_ || in_transaction_ || record_locked_ || gate_ != Gate::kShared) {
    // What it held went with the session: the caller must close and open again.
    NoteServerError(session_->LastErrorText().empty() ? "the connection to the record server was lost"
                                                      : session_->LastErrorText());
    return kStatusIoError;
  }
  int16_t status = kStatusSuccess;
  std::string error;
  std::unique_ptr<ServerConnection> fresh = ServerConnection::Connect(conninfo_, &status, &error);
  if (fresh == nullptr) {
    NoteServerError(error);
    return status;
  }
  Rows found;
  status = fresh->Exec("SELECT specification, pg_try_advisory_lock_shared($2) FROM texlista_file WHERE id = $1",
                       {Param::Int4(id_), Param::Int8(GateKey(id_))}, &found);
  if (status != kStatusSuccess) return status;
  // No row means the file was removed; different specification bytes mean it was created again
  // with another specification.
  if (found.rows() != 1 || found.bytes(0, 0) != spec_.Bytes) {
    NoteServerError("the record file was removed or replaced on the server while the connection was lost");
    return kStatusIoError;
  }
  if (!found.boolean(0, 1)) {
    NoteServerError("the record file is held exclusively by another workstation");
    return kStatusFileInUse;
  }
  // The broken session is replaced only after every check passes. Rows read ahead through it may
  // be out of date, so they are dropped, and the noted reason is cleared.
  session_ = std::move(fresh);
  DropReadAhead();
  NoteServerError({});
  return kStatusSuccess;
}

// Resume runs first, for a session that broke between calls. A call that then fails with an I/O
// error on a broken session is resumed and run once more, and a second failure is returned as it
// is. Callers check that session_ is not null.
int16_t ServerStore::ReadAgain(const std::function<int16_t()>& call) {
  int16_t status = Resume();
  if (status != kStatusSuccess) return status;
  status = call();
  if (status != kStatusIoError || !session_->broken()) return status;
  // Broken during this read: the server went away between two calls, as a restart does.
  status = Resume();
  return status != kStatusSuccess ? status : call();
}

// The rollback runs only while a session exists. ahead_key_ of -1 matches no key, so no later step
// is served from old rows.
void ServerStore::Close() {
  if (in_transaction_ && session_ != nullptr) Rollback();
  open_ = false;
  ahead_.clear();
  ahead_key_ = -1;
}

void ServerStore::Abandon() {
  if (session_ != nullptr) session_->Abandon();
  in_transaction_ = false;
  open_ = false;
}

void ServerStore::DropReadAhead() {
  ahead_.clear();
  single_next_ = true;
}

// kAt binds the position as int8, kFirst and kLast bind nothing, and the rest bind the key bytes
// as $1.
int16_t ServerStore::Fetch(int key, Query query, std::string_view bound, uint32_t position,
                           int limit_rows, std::vector<StoredRecord>* rows) {
  rows->clear();
  const std::string k = KeyColumnName(key);
  // The limit is written into the statement, not bound: with a bound limit the server cannot
  // plan the statement once for every call and plans it again at each.
  const std::string limit = " LIMIT " + std::to_string(limit_rows);
  std::string sql = "SELECT position, data, " + k + " FROM " + Table() + " ";
  std::vector<Param> params;
  switch (query) {
    case Query::kFirst: sql += "ORDER BY " + k + limit; break;
    case Query::kLast: sql += "ORDER BY " + k + " DESC" + limit; break;
    case Query::kGreaterOrEqual: sql += "WHERE " + k + " >= $1 ORDER BY " + k + limit; break;
    case Query::kGreater: sql += "WHERE " + k + " > $1 ORDER BY " + k + limit; break;
    case Query::kLessOrEqual: sql += "WHERE " + k + " <= $1 ORDER BY " + k + " DESC" + limit; break;
    case Query::kLess: sql += "WHERE " + k + " < $1 ORDER BY " + k + " DESC" + limit; break;
    case Query::kAt: sql += "WHERE position = $1"; break;
  }
  if (query == Query::kAt) {
    params.push_back(Param::Int8(position));
  } else if (query != Query::kFirst && query != Query::kLast) {
    params.push_back(Param::Bytes(bound));
  }
  Rows result;
  // Each distinct SQL text is prepared under its own name built from the file id, key, query
  // number and limit: file 7, key 1, query number q and limit 32 give find_7_1_q_32.
  const std::string name = "find_" + std::to_string(id_) + "_" + std::to_string(key) + "_" +
                           std::to_string(int(query)) + "_" + std::to_string(limit_rows);
  int16_t status = session_->Prepared(name, sql, params, &result);
  // The file's table gone from under an open file is damage, not a missing file.
  if (status == kStatusFileNotFound) status = kStatusIoError;
  if (status != kStatusSuccess) return status;
  for (int r = 0; r < result.rows(); ++r) {
    const int64_t found = result.int8(r, 0);
    std::string_view data = result.bytes(r, 1);
    // A record of the wrong size, or out of the position range, can only come from damage.
    if (found < 1 || found > kLastPosition || data.size() != spec_.RecordLength) return kStatusIoError;
    // The key column becomes the cursor that Step compares with the next bound.
    rows->push_back(StoredRecord{static_cast<uint32_t>(found), std::string(data), std::string(result.bytes(r, 2))});
  }
  return kStatusSuccess;
}

// Only steps (kGreater, kLess) read ahead. A step is served from ahead_ when it goes along the
// same key in the same direction from the cursor of the row given last. Otherwise, or when those
// rows are used up, it fetches afresh: 32 rows for a step, 1 for anything else or right after
// DropReadAhead. For example, a step fetches 32 rows and gives row 0, the next step from row 0's
// cursor gets row 1, and the step after row 31 fetches 32 more.
int16_t ServerStore::Step(int key, Query query, std::string_view bound, StoredRecord* found) {
  const bool step = query == Query::kGreater || query == Query::kLess;
  const bool single = single_next_;
  // Cleared at once, so only the first call after DropReadAhead reads a single row.
  single_next_ = false;
  if (!single && step && key == ahead_key_ && query == ahead_query_ && ahead_next_ > 0 &&
      ahead_next_ <= ahead_.size() && ahead_[ahead_next_ - 1].Cursor == bound) {
    if (ahead_next_ < ahead_.size()) {
      *found = ahead_[ahead_next_++];
      return kStatusSuccess;
    }
  }
  ahead_.clear();
  std::vector<StoredRecord> rows;
  const int16_t status = Fetch(key, query, bound, 0, step && !single ? kReadAhead : 1, &rows);
  if (status != kStatusSuccess) return status;
  if (rows.empty()) return kStatusEndOfFile;
  *found = rows.front();
  // A lone row leaves nothing to serve later, so nothing is kept.
  if (step && !single && rows.size() > 1) {
    ahead_ = std::move(rows);
    ahead_next_ = 1;
    ahead_key_ = key;
    ahead_query_ = query;
  }
  return kStatusSuccess;
}

int16_t ServerStore::Find(int key, Seek seek, std::string_view value, uint32_t position,
                          StoredRecord* found) {
  if (session_ == nullptr || !open_) return kStatusFileNotOpen;
  return ReadAgain([&] { return FindOnce(key, seek, value, position, found); });
}

// Other seeks are turned by PlanSeek, from the key's Duplicates flag and the value, into one query
// and bound served by Step. kAt reads by position and ends any run of steps.
int16_t ServerStore::FindOnce(int key, Seek seek, std::string_view value, uint32_t position,
                              StoredRecord* found) {
  if (seek != Seek::kAt) {
    const SeekPlan plan = PlanSeek(seek, spec_.Keys[key].Duplicates, value);
    return SeekOutcome(plan, Step(key, plan.Query, plan.Bound, found), *found);
  }
  single_next_ = false;
  ahead_.clear();
  std::vector<StoredRecord> rows;
  const int16_t status = Fetch(key, Query::kAt, {}, position, 1, &rows);
  if (status != kStatusSuccess) return status;
  if (rows.empty()) return kStatusNoRecordAtPosition;
  *found = std::move(rows.front());
  return kStatusSuccess;
}

int16_t ServerStore::Stat(std::string* out) {
  ahead_.clear();
  if (session_ == nullptr || !open_) return kStatusFileNotOpen;
  return ReadAgain([&] { return StatOnce(out); });
}

// The counts come from the held values while this transaction holds them, otherwise from the
// catalogue row. They are written into a copy of the specification: the record count as 32 bits at
// offset 6, then, in blocks of kSegmentSize from offset 16, each key segment's count at offset 6
// of its block.
int16_t ServerStore::StatOnce(std::string* out) {
  int64_t records = held_records_;
  std::vector<int64_t> unique = held_unique_;
  // The transaction's own writes are counted in what it holds, not yet in the catalogue.
  if (!counts_held_) {
    Rows result;
    const int16_t status = session_->Prepared(
        "stat", "SELECT record_count, unique_values FROM texlista_file WHERE id = $1",
        {Param::Int4(id_)}, &result);
    if (status != kStatusSuccess) return status == kStatusFileNotFound ? int16_t{kStatusIoError} : status;
    if (result.rows() != 1) return kStatusIoError;
    records = result.int8(0, 0);
    unique = UnpackCounts(result.bytes(0, 1), spec_.Keys.size());
  }
  *out = spec_.Bytes;
  Store32(out->data() + 6, static_cast<uint32_t>(records));
  size_t offset = 16;
  for (size_t k = 0; k < spec_.Keys.size(); ++k) {
    // With 10 records and 4 distinct values on a key with duplicates, that key's segments get 4
    // and the other keys' segments 10.
    const int64_t count = spec_.Keys[k].Duplicates ? unique[k] : records;
    for (size_t s = 0; s < spec_.Keys[k].Segments.size(); ++s, offset += kSegmentSize) {
      Store32(out->data() + offset + 6, static_cast<uint32_t>(count));
    }
  }
  return kStatusSuccess;
}

}  // namespace texlista::recordmanager::postgres
