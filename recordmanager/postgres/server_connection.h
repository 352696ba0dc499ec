// One connection to the record server: the libpq connection of one open position block, shared by
// that block's store and locks. Advisory locks live as long as the session, so a position block
// that ends its connection, or a workstation that dies, leaves no lock behind.
//
// Every statement is sent with its values as bound parameters (bytea in binary). A failure keeps
// the server's reason for the operator (LastErrorText); a connection that broke is never opened
// again: every later call on the session gives 2 (ServerStore::Resume replaces the session of a
// block that can have a new one).
#ifndef TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_CONNECTION_H_
#define TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_CONNECTION_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace texlista::recordmanager::postgres {

// A bound parameter: a bytea (binary), a 64-bit or 32-bit integer, or a boolean.
struct Param {
  enum class Type { kBytes, kInt8, kInt4, kBool } type;
  std::string bytes;  // the value as sent (binary)

  static Param Bytes(std::string_view value);
  static Param Int8(int64_t value);
  static Param Int4(int32_t value);
  static Param Bool(bool value);
};

// The result of one statement; rows and columns read as bytes or integers.
class Rows {
 public:
  Rows() = default;
  explicit Rows(pg_result* result) : result_(result) {}
  ~Rows();
  Rows(Rows&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  Rows& operator=(Rows&& other) noexcept;
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;

  int rows() const;
  bool null(int row, int column) const;
  std::string_view bytes(int row, int column) const;  // a bytea column (binary results)
  int64_t int8(int row, int column) const;            // an int8 column
  int32_t int4(int row, int column) const;            // an int4 column
  bool boolean(int row, int column) const;            // a bool column

 private:
  pg_result* result_ = nullptr;
};

class ServerConnection {
 public:
  // Connects with `conninfo` (a libpq connection string). A connect timeout, keepalives and
  // server-side statement and lock timeouts are added unless the string sets them. On failure
  // returns null with `status` 2 (server unreachable) or 46 (refused) and `error` the reason.
  static std::unique_ptr<ServerConnection> Connect(const std::string& conninfo, int16_t* status,
                                          std::string* error);
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  // Runs one statement, results in binary. Returns 0 or the status of its failure: 46 refused
  // permission, 5 unique violation, 85 lock timeout or serialisation, 12 a table that is missing,
  // 2 anything else (a lost connection among them).
  int16_t Exec(std::string_view sql, const std::vector<Param>& params, Rows* result = nullptr);
  // Runs a prepared statement, preparing it on the first use of its text (under a name that
  // begins with `name`); the session keeps it for as long as it lives.
  int16_t Prepared(const std::string& name, std::string_view sql, const std::vector<Param>& params,
                   Rows* result = nullptr);
  // Runs a COPY ... FROM STDIN statement, sending what `next` gives until it returns false; `next`
  // sets `*abort` to a status to give the copy up (nothing of it stays).
  int16_t CopyIn(const std::string& sql, const std::function<bool(std::string* chunk, int16_t* abort)>& next);
  // A statement without parameters in the simple protocol (BEGIN, COMMIT, SAVEPOINT ...).
  int16_t Simple(const char* sql);

  // The server's reason for the last failure, for the operator's message; empty after success.
  const std::string& LastErrorText() const { return error_; }
  // The SQLSTATE of the last failure ("" after success).
  const std::string& LastSqlState() const { return sql_state_; }
  // True once the connection broke: the caller must close and open again.
  bool broken() const;
  // True while the server has a transaction open on this session.
  bool in_transaction() const;
  // True when a statement of the open transaction failed: the server will only roll it back.
  bool transaction_failed() const;

  // Statements sent since the session began: each is one round trip.
  uint64_t round_trips() const { return round_trips_; }

  // Forgets the connection without ending it: a child after fork() shares the parent's socket
  // and ending it there would end the parent's session.
  void Abandon() { conn_ = nullptr; }

  // Connecting is most of what an Open costs, so a position block that closes gives its session
  // back to the process, and the next block on the same server takes it instead of connecting.
  // A session is kept only when it holds nothing a later block could inherit: not broken, no
  // transaction, every advisory lock dropped; otherwise it ends here, as before. Its prepared
  // statements stay for the next block (they are known by their text: a file replaced with other
  // columns gets statements of its own).
  // Take gives a kept session of `conninfo` that still answers, or null. A child of fork()
  // forgets the kept sessions without ending them (they are its parent's).
  static std::unique_ptr<ServerConnection> Take(const std::string& conninfo);
  static void GiveBack(const std::string& conninfo, std::unique_ptr<ServerConnection> session);
  // Sets up the kept sessions and their fork() handlers now. Whoever gives sessions back while
  // holding a lock of its own, and holds that lock across fork(), registers its handlers after
  // this call: handlers registered later run first before fork(), so the locks are taken in the
  // order the calls take them.
  static void SetUpKeptSessions();

 private:
  explicit ServerConnection(pg_conn* conn) : conn_(conn) {}
  int16_t Finish(pg_result* result, Rows* out);
  // Status 2 for a call on a session that is gone, with the loss noted as its reason.
  int16_t Lost();

  pg_conn* conn_ = nullptr;
  std::unordered_map<std::string, std::string> prepared_;  // the server's name of each text
  std::string error_;
  std::string sql_state_;
  uint64_t round_trips_ = 0;
};

// The reason of the calling thread's last failure on any record-server session, for the
// operator's message (never a password: libpq takes those from ~/.pgpass only). Empty when none
// failed.
std::string LastServerError();
// The round trips of every session of the process so far, for measuring what a call costs.
uint64_t ServerRoundTrips();
void NoteServerError(std::string_view reason);

// Maps a SQLSTATE to the interface's status.
int16_t StatusFromSqlState(std::string_view sql_state);

}  // namespace texlista::recordmanager::postgres

#endif  // TEXLISTA_RECORDMANAGER_POSTGRES_SERVER_CONNECTION_H_
