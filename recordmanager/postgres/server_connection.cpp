#include "recordmanager/postgres/server_connection.h"

#include <libpq-fe.h>
#include <pthread.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <atomic>
#include <cstring>
#include <mutex>

#include "recordmanager/protocol.h"

namespace texlista::recordmanager::postgres {
namespace {

// Type OIDs of the parameters we send (fixed in every server's catalogue).
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt4Oid = 23;
constexpr Oid kBoolOid = 16;

std::string BigEndian(uint64_t value, int bytes) {
  std::string out(static_cast<size_t>(bytes), '\0');
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) out[static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
  return out;
}

uint64_t FromBigEndian(std::string_view bytes) {
  uint64_t value = 0;
  for (char c : bytes) value = (value << 8) | static_cast<uint8_t>(c);
  return value;
}

// A statement that waits longer than this on the server is given up: a stuck server or a lock
// held elsewhere must come back as a status, not as a frozen screen. The server's side of the
// session probes a silent workstation after 5 s and gives it up after two unanswered probes 2 s
// apart (or 10 s of unacknowledged data): a workstation that vanishes from the network (a cable
// pulled, a machine switched off) has its locks freed within about 10 s, where the system's
// default keepalive would keep them two hours. A socket connection ignores these. Every
// statement of ours is an index seek or a write of one row, for which the plan made once, without
// the values, is the plan: the server would otherwise plan a seek again at every call when its
// costs for some values come out close.
constexpr const char* kServerOptions =
    "-c statement_timeout=5000 -c lock_timeout=2000 -c tcp_keepalives_idle=5"
    " -c tcp_keepalives_interval=2 -c tcp_keepalives_count=2 -c tcp_user_timeout=10000"
    " -c plan_cache_mode=force_generic_plan";

std::string TrimmedMessage(const char* text) {
  std::string message = text == nullptr ? "" : text;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message;
}

std::atomic<uint64_t> all_round_trips{0};

// Per thread: a call's reason is the one its own thread met, whatever other threads do meanwhile.
std::string& LastError() {
  thread_local std::string text;
  return text;
}

}  // namespace

// The sessions closed blocks gave back (ServerConnection::Take, GiveBack).
constexpr size_t kKeptSessions = 8;
std::mutex kept_mutex;
using KeptSessions = std::vector<std::pair<std::string, std::unique_ptr<ServerConnection>>>;
KeptSessions& Kept() {
  static KeptSessions* kept = [] {
    // Held across fork(), so the child never finds the list halfway changed or its mutex taken.
    pthread_atfork([] { kept_mutex.lock(); }, [] { kept_mutex.unlock(); },
                   [] {
                     // The child holds no lock of these; they are its parent's connections.
                     for (auto& [conninfo, session] : Kept()) session->Abandon();
                     Kept().clear();
                     kept_mutex.unlock();
                   });
    return new KeptSessions;
  }();
  return *kept;
}

uint64_t ServerRoundTrips() { return all_round_trips.load(std::memory_order_relaxed); }

std::string LastServerError() { return LastError(); }

void NoteServerError(std::string_view reason) { LastError().assign(reason); }

Param Param::Bytes(std::string_view value) { return Param{Type::kBytes, std::string(value)}; }
Param Param::Int8(int64_t value) {
  return Param{Type::kInt8, BigEndian(static_cast<uint64_t>(value), 8)};
}
Param Param::Int4(int32_t value) {
  return Param{Type::kInt4, BigEndian(static_cast<uint32_t>(value), 4)};
}
Param Param::Bool(bool value) { return Param{Type::kBool, std::string(1, value ? '\1' : '\0')}; }

Rows::~Rows() {
  if (result_ != nullptr) PQclear(result_);
}

Rows& Rows::operator=(Rows&& other) noexcept {
  if (this != &other) {
    if (result_ != nullptr) PQclear(result_);
    result_ = other.result_;
    other.result_ = nullptr;
  }
  return *this;
}

int Rows::rows() const { return result_ == nullptr ? 0 : PQntuples(result_); }
bool Rows::null(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
std::string_view Rows::bytes(int row, int column) const {
  return std::string_view(PQgetvalue(result_, row, column),
                          static_cast<size_t>(PQgetlength(result_, row, column)));
}
int64_t Rows::int8(int row, int column) const {
  return static_cast<int64_t>(FromBigEndian(bytes(row, column)));
}
int32_t Rows::int4(int row, int column) const {
  return static_cast<int32_t>(FromBigEndian(bytes(row, column)));
}
bool Rows::boolean(int row, int column) const {
  const std::string_view value = bytes(row, column);
  return !value.empty() && value[0] != 0;
}

int16_t StatusFromSqlState(std::string_view sql_state) {
  if (sql_state == "42501" || sql_state == "25006" || sql_state.substr(0, 2) == "28") {
    return kStatusAccessDenied;
  }
  if (sql_state == "23505") return kStatusDuplicateKey;
  if (sql_state == "55P03" || sql_state == "40001" || sql_state == "40P01") return kStatusFileInUse;
  if (sql_state == "42P01") return kStatusFileNotFound;
  return kStatusIoError;
}

std::unique_ptr<ServerConnection> ServerConnection::Connect(const std::string& conninfo, int16_t* status,
                                          std::string* error) {
  char* parse_error = nullptr;
  PQconninfoOption* given = PQconninfoParse(conninfo.c_str(), &parse_error);
  if (given == nullptr) {
    *status = kStatusIoError;
    *error = "the record server's connection setting is not valid: " + TrimmedMessage(parse_error);
    PQfreemem(parse_error);
    return nullptr;
  }
  std::string options = kServerOptions;
  bool has_password = false;
  for (PQconninfoOption* option = given; option->keyword != nullptr; ++option) {
    if (option->val == nullptr || option->val[0] == '\0') continue;
    if (std::strcmp(option->keyword, "password") == 0) has_password = true;
    // The setting's own options come after ours, so a value it sets wins.
    if (std::strcmp(option->keyword, "options") == 0) options += std::string(" ") + option->val;
  }
  PQconninfoFree(given);
  if (has_password) {
    // A password in a settings file is readable by whoever reads the settings.
    *status = kStatusAccessDenied;
    *error = "the record server's connection setting holds a password; keep it in ~/.pgpass instead";
    return nullptr;
  }
  // Keywords are applied in order: our defaults, then the setting (which overrides them), then the
  // options joined above.
  const char* keywords[] = {"connect_timeout", "keepalives", "keepalives_idle",
                            "keepalives_interval", "keepalives_count", "tcp_user_timeout",
                            "fallback_application_name", "dbname", "options", nullptr};
  const char* values[] = {"5", "1", "5", "2", "2", "5000", "texlista", conninfo.c_str(),
                          options.c_str(), nullptr};
  pg_conn* conn = PQconnectdbParams(keywords, values, 1);
  if (conn == nullptr) {
    *status = kStatusIoError;
    *error = "out of memory";
    return nullptr;
  }
  if (PQstatus(conn) != CONNECTION_OK) {
    *status = PQconnectionNeedsPassword(conn) ? int16_t{kStatusAccessDenied} : int16_t{kStatusIoError};
    *error = TrimmedMessage(PQerrorMessage(conn));
    PQfinish(conn);
    return nullptr;
  }
  // Notices ("already exists, skipping") are for a person at a console, not for our screen.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  *status = kStatusSuccess;
  error->clear();
  return std::unique_ptr<ServerConnection>(new ServerConnection(conn));
}

ServerConnection::~ServerConnection() {
  if (conn_ != nullptr) PQfinish(conn_);
}

bool ServerConnection::broken() const { return conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK; }

bool ServerConnection::in_transaction() const {
  return conn_ != nullptr && PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

bool ServerConnection::transaction_failed() const {
  return conn_ != nullptr && PQtransactionStatus(conn_) == PQTRANS_INERROR;
}

std::unique_ptr<ServerConnection> ServerConnection::Take(const std::string& conninfo) {
  for (;;) {
    std::unique_ptr<ServerConnection> session;
    {
      std::lock_guard<std::mutex> guard(kept_mutex);
      auto& kept = Kept();
      for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (it->first != conninfo) continue;
        session = std::move(it->second);
        kept.erase(std::next(it).base());
        break;
      }
    }
    if (session == nullptr) return nullptr;
    // A server restarted since, or a connection cut while it lay idle: one round trip tells,
    // and such a session is dropped rather than handed to a block that would fail on it.
    if (session->Simple("SELECT 1") == kStatusSuccess) return session;
    // The dropped session's loss is no news about the call that will connect afresh.
    NoteServerError({});
  }
}

void ServerConnection::SetUpKeptSessions() { (void)Kept(); }

void ServerConnection::GiveBack(const std::string& conninfo, std::unique_ptr<ServerConnection> session) {
  if (session == nullptr || session->broken() || session->in_transaction()) return;
  // Its prepared statements stay: each is known by its text, so a file replaced with other
  // columns gets statements of its own, and one replaced with the same columns is planned again
  // by the server.
  if (session->Simple("SELECT pg_advisory_unlock_all()") != kStatusSuccess) return;
  std::lock_guard<std::mutex> guard(kept_mutex);
  auto& kept = Kept();
  if (kept.size() >= kKeptSessions) return;
  kept.emplace_back(conninfo, std::move(session));
}

int16_t ServerConnection::Lost() {
  // Every later call of the block says so too, not only the one that met the loss.
  if (error_.empty()) error_ = "the connection to the record server was lost";
  NoteServerError(error_);
  return kStatusIoError;
}

int16_t ServerConnection::Finish(pg_result* result, Rows* out) {
  ++round_trips_;
  all_round_trips.fetch_add(1, std::memory_order_relaxed);
  const ExecStatusType type = result == nullptr ? PGRES_FATAL_ERROR : PQresultStatus(result);
  if (type == PGRES_COMMAND_OK || type == PGRES_TUPLES_OK) {
    error_.clear();
    sql_state_.clear();
    if (out != nullptr) {
      *out = Rows(result);
    } else {
      PQclear(result);
    }
    return kStatusSuccess;
  }
  const char* state = result == nullptr ? nullptr : PQresultErrorField(result, PG_DIAG_SQLSTATE);
  const char* primary =
      result == nullptr ? nullptr : PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
  sql_state_ = state == nullptr ? "" : state;
  error_ = TrimmedMessage(primary != nullptr ? primary : PQerrorMessage(conn_));
  if (result != nullptr) PQclear(result);
  if (broken()) error_ = "the connection to the record server was lost: " + error_;
  NoteServerError(error_);
  return broken() ? int16_t{kStatusIoError} : StatusFromSqlState(sql_state_);
}

int16_t ServerConnection::Exec(std::string_view sql, const std::vector<Param>& params, Rows* result) {
  if (broken()) return Lost();
  std::vector<Oid> types;
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const Param& param : params) {
    types.push_back(param.type == Param::Type::kBytes  ? kByteaOid
                    : param.type == Param::Type::kInt8 ? kInt8Oid
                    : param.type == Param::Type::kInt4 ? kInt4Oid
                                                       : kBoolOid);
    values.push_back(param.bytes.data());
    lengths.push_back(static_cast<int>(param.bytes.size()));
    formats.push_back(1);
  }
  const std::string text(sql);
  return Finish(PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), types.data(),
                             values.data(), lengths.data(), formats.data(), 1),
                result);
}

int16_t ServerConnection::Prepared(const std::string& name, std::string_view sql,
                          const std::vector<Param>& params, Rows* result) {
  if (broken()) return Lost();
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  for (const Param& param : params) {
    values.push_back(param.bytes.data());
    lengths.push_back(static_cast<int>(param.bytes.size()));
    formats.push_back(1);
  }
  auto known = prepared_.find(std::string(sql));
  if (known == prepared_.end()) {
    std::vector<Oid> types;
    for (const Param& param : params) {
      types.push_back(param.type == Param::Type::kBytes  ? kByteaOid
                      : param.type == Param::Type::kInt8 ? kInt8Oid
                      : param.type == Param::Type::kInt4 ? kInt4Oid
                                                         : kBoolOid);
    }
    const std::string text(sql);
    const std::string server_name = name + "_" + std::to_string(prepared_.size());
    const int16_t status = Finish(PQprepare(conn_, server_name.c_str(), text.c_str(),
                                            static_cast<int>(types.size()), types.data()),
                                  nullptr);
    if (status != kStatusSuccess) return status;
    known = prepared_.emplace(text, server_name).first;
  }
  return Finish(PQexecPrepared(conn_, known->second.c_str(), static_cast<int>(params.size()),
                               values.data(), lengths.data(), formats.data(), 1),
                result);
}

int16_t ServerConnection::CopyIn(const std::string& sql,
                        const std::function<bool(std::string* chunk, int16_t* abort)>& next) {
  if (broken()) return Lost();
  pg_result* started = PQexec(conn_, sql.c_str());
  if (PQresultStatus(started) != PGRES_COPY_IN) return Finish(started, nullptr);
  PQclear(started);
  std::string chunk;
  int16_t abort = kStatusSuccess;
  bool sent = true;
  while (sent && next(&chunk, &abort)) {
    sent = PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) == 1;
  }
  PQputCopyEnd(conn_, abort != kStatusSuccess || !sent ? "given up" : nullptr);
  int16_t status = kStatusSuccess;
  while (pg_result* result = PQgetResult(conn_)) {
    const int16_t one = Finish(result, nullptr);
    if (status == kStatusSuccess) status = one;
  }
  return abort != kStatusSuccess ? abort : status;
}

int16_t ServerConnection::Simple(const char* sql) {
  if (broken()) return Lost();
  return Finish(PQexec(conn_, sql), nullptr);
}

}  // namespace texlista::recordmanager::postgres
