// One record file on the record server, seen through the session of one position block: the
// catalogue row that names it and the table of its records, the seeks along a key (with read-ahead
// for steps), and the writes that keep the key columns and counts true.
//
// Schema (README.md beside this file):
//
//   texlista_file(id serial, name bytea UNIQUE, specification bytea, owner bytea,
//                 record_count int8, last_position int8, unique_values bytea)
//   texlista_records_<id>(position int8 PRIMARY KEY, data bytea, k0 bytea, k1 bytea, ...)
//   texlista_records_<id>_k<n>: UNIQUE INDEX ON (k<n>)
//
// `name` is the record file's path under the root, folded (ServerName). k<n> holds the key column
// both engines keep (recordmanager/key_columns.h); bytea compares byte by byte, so the order is
// the same. Table names are built from the id alone; every value is a bound parameter.
#ifndef TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_STORE_H_
#define TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_STORE_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recordmanager/postgres/server_engine.h"
#include "recordmanager/postgres/server_connection.h"
#include "recordmanager/protocol.h"
#include "recordmanager/seek_plan.h"
#include "recordmanager/storage.h"

namespace texlista::recordmanager::postgres {

// Rows fetched at once by a step along a key that needs the server.
inline constexpr int kReadAhead = 32;

// The highest position a record can have.
inline constexpr int64_t kLastPosition = 0xFFFFFFFF;

// The catalogue's unique-value counts: 8 bytes a key, most significant first. Missing keys
// unpack as 0.
std::string PackCounts(const std::vector<int64_t>& counts);
std::vector<int64_t> UnpackCounts(std::string_view bytes, size_t keys);

// The table of the records of the catalogue's file `id`; its key k's index is the table's name
// followed by "_k<k>".
std::string RecordsTable(int32_t id);

// How many distinct values key `key` (of `length` bytes) has among the rows of `table`, counted
// by the server. The key column's bytes past the key's length tell duplicates apart.
int16_t CountUniqueValues(ServerConnection& session, const std::string& table, int key, int length,
                          int64_t* count);

// Creates an empty record file `name` (the catalogue too, the first time): all or nothing.
// `replace` false: 59 when it exists; true: replaces it unless someone has it open (85). A file
// that exists under `former_name` instead (FormerServerName) counts as `name` and is replaced
// under the name it has.
int16_t CreateServerFile(ServerConnection& session, std::string_view name, const FileSpecification& file_spec,
                         bool replace, std::string_view former_name = {});

// The name ServerName gave a path before it folded letters in code page 850: it folded each byte
// of the UTF-8 path on its own, so "È" became a broken sequence. It stays because record files
// created then keep that name in the catalogue; a path is looked up under both.
bool FormerServerName(std::string_view root, std::string_view path, std::string* name);

// Gives the record file `from` the name `to`, in one statement: 59 when `to` exists (the file keeps
// its old name), 12 when there is no `from`. Whoever has it open keeps it open.
int16_t RenameServerFile(ServerConnection& session, std::string_view from, std::string_view to);

// Removes the record file `name` and its records, all or nothing: 85 when someone has it open.
int16_t RemoveServerFile(ServerConnection& session, std::string_view name);

class ServerStore final : public RecordStore {
 public:
  // The store of one position block: `conninfo` names the server, `root` the folder whose record
  // files live there. It connects when it is first given a path.
  ServerStore(std::string conninfo, std::string root)
      : conninfo_(std::move(conninfo)), root_(std::move(root)) {}
  ~ServerStore() override;
  ServerStore(const ServerStore&) = delete;
  ServerStore& operator=(const ServerStore&) = delete;

  int16_t Probe(const std::filesystem::path& path) override;
  int16_t ProbeCreate(const std::filesystem::path& path, bool replace) override;
  // The gate the caller holds is on this store's session (ServerLocks shares it).
  int16_t Create(const std::filesystem::path& path, const FileSpecification& file,
                 bool replace) override;
  // 12 when the server has no such file, 2 when its specification is not sound, 46 when the
  // server refuses.
  int16_t Open(const std::filesystem::path& path, bool read_only) override;
  void Abandon() override;

  const FileSpecification& Specification() const override { return spec_; }
  const std::string& Owner() const override { return owner_; }
  bool Writable() const override { return writable_; }

  // Steps (kNext, kPrevious) from the record this store gave last are served from rows read
  // ahead when they can be: see DropReadAhead.
  int16_t Find(int key, Seek seek, std::string_view value, uint32_t position,
               StoredRecord* found) override;
  int16_t Insert(std::string_view record, int key, StoredRecord* inserted) override;
  int16_t Update(uint32_t position, std::string_view record, int key, std::string* cursor) override;
  int16_t Delete(uint32_t position) override;
  int16_t SetOwner(std::string_view owner) override;
  int16_t Begin() override;
  int16_t Commit() override;
  int16_t Rollback() override;
  int16_t Stat(std::string* out) override;
  void PrepareLockedRead() override { DropReadAhead(); }

  // Forgets the rows read ahead, and makes the next Find read exactly one row from the server: a
  // locked read must see the record as it stands now.
  void DropReadAhead();
  // Adds the records `next` gives (0 and a record each time, 9 at the end, another status to give
  // up) in one COPY: all of them or, on any failure, none. The key indexes are rebuilt once at the
  // end rather than kept row by row, so the caller should hold the file exclusively.
  int16_t Load(const std::function<int16_t(std::string* record)>& next);

  // The block's session (null before the first path); its locks share it.
  ServerConnection* session() const { return session_.get(); }
  // Told by the block's locks what they hold on the session, which a new session must take back.
  void NoteGate(bool exclusive) { gate_ = exclusive ? Gate::kExclusive : Gate::kShared; }
  void NoteRecordLock(bool held) { record_locked_ = held; }
  // The file's name on the server (after a look-up, the name its catalogue row has: it may be the
  // former one) and its catalogue id (0 when it has none yet).
  const std::string& name() const { return name_; }
  int32_t file_id() const { return id_; }
  bool in_transaction() const { return in_transaction_; }

 private:
  // Connects (once) and sets name_ from `path`: 12 for a path outside the root.
  int16_t Reach(const std::filesystem::path& path);
  // Looks name_ up (former_name_ when there is no name_): 0 with id_ and name_ set as found, 12
  // when the server has no such file.
  int16_t LookUp();
  std::string Table() const { return RecordsTable(id_); }
  int16_t Fetch(int key, Query query, std::string_view bound, uint32_t position, int limit,
                std::vector<StoredRecord>* rows);
  int16_t Step(int key, Query query, std::string_view bound, StoredRecord* found);
  int16_t FindOnce(int key, Seek seek, std::string_view value, uint32_t position, StoredRecord* found);
  int16_t StatOnce(std::string* out);
  // Locks the catalogue row (once per transaction) and gives the counts as the write starts from.
  // Outside the block's transaction a write opens its own; inside it, a write gets a savepoint
  // unless it is `one_statement` (atomic by itself) and the row is already locked.
  // After the session broke (the server restarted, or ended the session): a block that held
  // nothing a new session cannot take back (no transaction, no record lock, the gate shared)
  // connects again, finds its file as it was, and takes its gate back; 0 then. Otherwise, or
  // when that fails, the status for the call (2, or 85 when the file is now held exclusively),
  // with the reason noted.
  int16_t Resume();
  // Runs `call` once more on a resumed session when its connection broke under it: for reads,
  // which change nothing.
  int16_t ReadAgain(const std::function<int16_t()>& call);
  int16_t WriteBegin(int64_t* last_position, int64_t* records, std::vector<int64_t>* unique,
                     bool one_statement = false);
  int16_t WriteEnd(int16_t status);
  // The counts after a write: written at once outside a transaction, kept until Commit inside.
  int16_t SaveCounts(int64_t last_position, int64_t records, const std::vector<int64_t>& unique);
  // Writes the held counts to the catalogue row.
  int16_t WriteCounts();
  // Forgets that the row is locked and the counts held (they stay in place for WriteCounts).
  void ForgetCounts();
  int16_t ValueExists(int key, std::string_view column, bool* exists);
  void Close();

  std::string conninfo_;
  std::string root_;
  std::unique_ptr<ServerConnection> session_;
  std::string name_;
  std::string former_name_;  // the former folding's name of the same path (FormerServerName)
  int32_t id_ = 0;
  bool open_ = false;
  FileSpecification spec_;
  std::string owner_;
  bool writable_ = false;
  bool in_transaction_ = false;
  bool savepoint_open_ = false;
  enum class Gate { kNone, kShared, kExclusive } gate_ = Gate::kNone;
  bool record_locked_ = false;

  // Inside the block's transaction the catalogue row is locked at the first write and held to
  // the end, and the counts and last position are kept here until Commit writes them once: a row
  // updated at every write grows a chain of versions that each later write walks, which made a
  // load of n records cost n squared.
  bool counts_held_ = false;
  bool counts_changed_ = false;
  int64_t held_last_ = 0;
  int64_t held_records_ = 0;
  std::vector<int64_t> held_unique_;

  // Read-ahead: rows along `ahead_key_` in the direction `ahead_query_`; `ahead_next_` is the next
  // to give, and the row before it is the one this store gave last.
  std::vector<StoredRecord> ahead_;
  size_t ahead_next_ = 0;
  int ahead_key_ = -1;
  Query ahead_query_ = Query::kAt;
  bool single_next_ = false;
};

}  // namespace texlista::recordmanager::postgres

#endif  // TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_STORE_H_
