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
// `name` is the record file's path under the root, folded (ServerName). k<n> holds exactly what
// the local engine's key column holds (KeyColumn); bytea compares byte by byte, so the order is
// the same. Table names are built from the id alone; every value is a bound parameter.
#ifndef TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_STORE_H_
#define TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_STORE_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "recordmanager/database.h"
#include "recordmanager/postgres/session.h"
#include "recordmanager/specification.h"

namespace texlista::recordmanager::postgres {

// Rows fetched at once by a step along a key that needs the server.
inline constexpr int kReadAhead = 32;

// The name of a record file on the server: its path relative to `root`, "\" and "/" alike,
// letters folded as the local engine matches names. False when `path` lies outside `root`.
bool ServerName(std::string_view root, std::string_view path, std::string* name);

// Creates an empty record file `name` (the catalogue too, the first time): all or nothing.
// `replace` false: 59 when it exists; true: replaces it unless someone has it open (85).
int16_t CreateServerFile(Session& session, std::string_view name, const FileSpecification& file_spec,
                         bool replace);

class ServerStore {
 public:
  explicit ServerStore(Session* session) : session_(session) {}
  ServerStore(const ServerStore&) = delete;
  ServerStore& operator=(const ServerStore&) = delete;

  // Opens the record file `name`: 12 when the server has none, 2 when its specification is not
  // sound, 46 when the server refuses.
  int16_t Open(std::string_view name, bool read_only);
  void Close();
  void Abandon() { session_ = nullptr; }

  const FileSpecification& file_spec() const { return spec_; }
  const std::string& owner() const { return owner_; }
  bool writable() const { return writable_; }
  int32_t file_id() const { return id_; }

  // As Database::Find. A step (kGreater, kLess) from the row this store gave last is served from
  // rows read ahead when it can be: see DropReadAhead.
  int16_t Find(int key, Seek seek, std::string_view bound, uint32_t position, Row* row);
  // Forgets the rows read ahead, and makes the next Find read exactly one row from the server: a
  // locked read must see the record as it stands now.
  void DropReadAhead();

  int16_t Insert(std::string_view record, int key, Row* row);
  int16_t Update(uint32_t position, std::string_view record);
  int16_t Delete(uint32_t position);
  int16_t SetOwner(std::string_view owner);
  // Adds the records `next` gives (0 and a record each time, 9 at the end, another status to give
  // up) in one COPY: all of them or, on any failure, none. The key indexes are rebuilt once at the
  // end rather than kept row by row, so the caller should hold the file exclusively.
  int16_t Load(const std::function<int16_t(std::string* record)>& next);

  int16_t Begin();
  int16_t Commit();
  int16_t Rollback();
  bool in_transaction() const { return in_transaction_; }

  int16_t Stat(std::string* out);

 private:
  std::string Table() const { return "texlista_records_" + std::to_string(id_); }
  int16_t Fetch(int key, Seek seek, std::string_view bound, uint32_t position, int limit,
                std::vector<Row>* rows);
  int16_t WriteBegin(int64_t* last_position, int64_t* records, std::vector<int64_t>* unique);
  int16_t WriteEnd(int16_t status);
  int16_t SaveCounts(int64_t last_position, int64_t records, const std::vector<int64_t>& unique);
  int16_t ValueExists(int key, std::string_view column, bool* exists);

  Session* session_;
  int32_t id_ = 0;
  FileSpecification spec_;
  std::string owner_;
  bool writable_ = false;
  bool in_transaction_ = false;

  // Read-ahead: rows along `ahead_key_` in the direction `ahead_seek_`; `ahead_next_` is the next
  // to give, and the row before it is the one this store gave last.
  std::vector<Row> ahead_;
  size_t ahead_next_ = 0;
  int ahead_key_ = -1;
  Seek ahead_seek_ = Seek::kCount;
  bool single_next_ = false;
};

}  // namespace texlista::recordmanager::postgres

#endif  // TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_STORE_H_
