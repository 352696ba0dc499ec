// The server engine's store, locks and session against a live record server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "recordmanager/engine_test_util.h"
#include "platform/environment.h"
#include "recordmanager/choice/engine_choice.h"
#include "recordmanager/choice/server_setting.h"
#include "recordmanager/postgres/server_locks.h"
#include "recordmanager/postgres/server_store.h"
#include "recordmanager/postgres/server_test_util.h"

namespace texlista::recordmanager::postgres {
namespace {

using recordmanager::testing::Specification;

constexpr const char* kRoot = "/texlista-server-root";
std::filesystem::path PathOf(const std::string& name) { return std::string(kRoot) + "/" + name; }
using testing::ServerConninfo;
using testing::MakeServerEngine;
using testing::UniqueName;

std::unique_ptr<ServerConnection> Connect(const std::string& conninfo = ServerConninfo()) {
  int16_t status = 0;
  std::string error;
  auto session = ServerConnection::Connect(conninfo, &status, &error);
  EXPECT_EQ(status, 0) << error;
  return session;
}

FileSpecification DecodedSpecification(const std::string& bytes) {
  FileSpecification file_spec;
  EXPECT_EQ(DecodeSpecification(bytes, &file_spec), 0);
  return file_spec;
}

std::unique_ptr<ServerStore> OpenStore(const std::string& name, bool read_only = false,
                                       int16_t expected = 0) {
  auto store = std::make_unique<ServerStore>(ServerConninfo(), kRoot);
  EXPECT_EQ(store->Probe(PathOf(name)) == 0 ? store->Open(PathOf(name), read_only) : store->Probe(PathOf(name)),
            expected);
  return store;
}

// Records of 8 bytes: key 0 unique on byte 1, key 1 with duplicates on bytes 2-3.
std::string Record(char unique, const std::string& group) { return std::string(1, unique) + group + "-----"; }

class ServerStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TEXLISTA_REQUIRE_RECORD_SERVER();
    session_ = Connect();
    ASSERT_NE(session_, nullptr);
    name_ = UniqueName("FINQUES.DAT");
    ASSERT_EQ(CreateServerFile(*session_, name_,
                               DecodedSpecification(Specification(8, {{{1, 1, 0}}, {{2, 2, kSegmentDuplicates | kSegmentModifiable}}})), false),
              0);
    store_ = OpenStore(name_);
    ASSERT_NE(store_->session(), nullptr);
  }

  void Fill(const std::vector<std::pair<char, std::string>>& records) {
    StoredRecord row;
    for (const auto& [unique, group] : records) ASSERT_EQ(store_->Insert(Record(unique, group), 0, &row), 0);
  }

  // Walks key `key` from its first record with Find steps and gives the first bytes of each.
  std::string Walk(int key, bool backwards = false) {
    StoredRecord row;
    std::string seen;
    int16_t status = store_->Find(key, backwards ? Seek::kLast : Seek::kFirst, {}, 0, &row);
    while (status == 0) {
      seen += row.Data[0];
      const std::string bound = row.Cursor;
      status = store_->Find(key, backwards ? Seek::kPrevious : Seek::kNext, bound, 0, &row);
    }
    EXPECT_EQ(status, kStatusEndOfFile);
    return seen;
  }

  std::unique_ptr<ServerConnection> session_;
  std::unique_ptr<ServerStore> store_;
  std::string name_;
};

TEST_F(ServerStoreTest, KeysOrderDuplicatesByPositionAndCountsFollowWrites) {
  Fill({{'C', "bb"}, {'B', "aa"}, {'D', "bb"}, {'A', "aa"}, {'E', "cc"}});
  EXPECT_EQ(Walk(0), "ABCDE");
  EXPECT_EQ(Walk(0, true), "EDCBA");
  // Duplicates stand in the order they were inserted (position order).
  EXPECT_EQ(Walk(1), "BACDE");
  EXPECT_EQ(Walk(1, true), "EDCAB");

  StoredRecord row;
  ASSERT_EQ(store_->Find(0, Seek::kAtOrAfter, "B", 0, &row), 0);
  EXPECT_EQ(row.Position, 2u);
  EXPECT_EQ(store_->Find(0, Seek::kAtOrAfter, "Z", 0, &row), kStatusEndOfFile);
  ASSERT_EQ(store_->Find(0, Seek::kAt, {}, 3, &row), 0);
  EXPECT_EQ(row.Data[0], 'D');
  EXPECT_EQ(store_->Find(0, Seek::kAt, {}, 99, &row), kStatusNoRecordAtPosition);
  EXPECT_EQ(store_->Insert(Record('A', "zz"), 0, &row), kStatusDuplicateKey);

  std::string stat;
  ASSERT_EQ(store_->Stat(&stat), 0);
  EXPECT_EQ(Load32(stat.data() + 6), 5u);
  EXPECT_EQ(Load32(stat.data() + 16 + 6), 5u);       // unique key: one value per record
  EXPECT_EQ(Load32(stat.data() + 32 + 6), 3u);       // aa, bb, cc
  ASSERT_EQ(store_->Delete(5), 0);                   // E, the only cc
  ASSERT_EQ(store_->Update(1, Record('C', "dd"), 0, nullptr), 0);  // C leaves bb (D stays), brings dd
  ASSERT_EQ(store_->Stat(&stat), 0);
  EXPECT_EQ(Load32(stat.data() + 6), 4u);
  EXPECT_EQ(Load32(stat.data() + 32 + 6), 3u);  // aa, bb, dd
  // A deleted record's position is not handed out again.
  ASSERT_EQ(store_->Insert(Record('F', "aa"), 0, &row), 0);
  EXPECT_EQ(row.Position, 6u);
  EXPECT_EQ(Walk(1), "BAFDC");

  // The owner name and the unique values survive a reopen from another session.
  ASSERT_EQ(store_->SetOwner("secret"), 0);
  auto again = OpenStore(name_, true);
  EXPECT_EQ(again->Owner(), "secret");
  EXPECT_EQ(again->Insert(Record('G', "aa"), 0, &row), kStatusAccessDenied);
}

TEST_F(ServerStoreTest, TransactionsAndCreateReplace) {
  StoredRecord row;
  ASSERT_EQ(store_->Begin(), 0);
  Fill({{'A', "aa"}, {'B', "aa"}});
  EXPECT_EQ(store_->Insert(Record('A', "bb"), 0, &row), kStatusDuplicateKey);  // the rest stays
  ASSERT_EQ(store_->Rollback(), 0);
  EXPECT_EQ(Walk(0), "");
  // The counts and positions a transaction moves are its own until it commits, then everyone's.
  ASSERT_EQ(store_->Begin(), 0);
  Fill({{'A', "aa"}, {'B', "aa"}, {'C', "bb"}});
  EXPECT_EQ(store_->Insert(Record('C', "cc"), 0, &row), kStatusDuplicateKey);
  ASSERT_EQ(store_->Delete(2), 0);
  std::string stat;
  ASSERT_EQ(store_->Stat(&stat), 0);
  EXPECT_EQ(Load32(stat.data() + 6), 2u);
  EXPECT_EQ(Load32(stat.data() + 32 + 6), 2u);  // aa, bb
  auto onlooker = OpenStore(name_);
  ASSERT_EQ(onlooker->Stat(&stat), 0);
  EXPECT_EQ(Load32(stat.data() + 6), 0u);
  ASSERT_EQ(store_->Commit(), 0);
  EXPECT_EQ(Walk(0), "AC");
  ASSERT_EQ(onlooker->Stat(&stat), 0);
  EXPECT_EQ(Load32(stat.data() + 6), 2u);
  EXPECT_EQ(Load32(stat.data() + 32 + 6), 2u);
  ASSERT_EQ(onlooker->Insert(Record('D', "aa"), 0, &row), 0);
  EXPECT_EQ(row.Position, 4u);
  onlooker.reset();

  // A transaction whose connection is cut kept nothing, and undoing it says so: it succeeds.
  ASSERT_EQ(store_->Begin(), 0);
  Fill({{'E', "aa"}});
  {
    auto admin = Connect();
    Rows pid;
    ASSERT_EQ(store_->session()->Exec("SELECT pg_backend_pid()::int4", {}, &pid), 0);
    ASSERT_EQ(admin->Exec("SELECT pg_terminate_backend($1)", {Param::Int4(pid.int4(0, 0))}), 0);
  }
  EXPECT_EQ(store_->Insert(Record('F', "aa"), 0, &row), kStatusIoError);
  EXPECT_EQ(store_->Rollback(), 0);
  EXPECT_EQ(OpenStore(name_)->Find(0, Seek::kEqual, "E", 0, &row), kStatusEndOfFile);
  store_ = OpenStore(name_);

  auto other = Connect();
  const FileSpecification file_spec = DecodedSpecification(Specification(8, {{{1, 1, 0}}}));
  EXPECT_EQ(CreateServerFile(*other, name_, file_spec, false), kStatusFileExists);
  // Open elsewhere: not replaced.
  {
    ServerLocks locks(*store_);
    ASSERT_TRUE(locks.Open(PathOf(name_)));
    ASSERT_TRUE(locks.LockGate(false));
    EXPECT_EQ(CreateServerFile(*other, name_, file_spec, true), kStatusFileInUse);
  }
  store_.reset();  // its session, and the gate with it
  // The server ends the closed session's backend a moment after the client hangs up; until then
  // its gate still holds.
  int16_t replaced = kStatusFileInUse;
  for (int tries = 0; replaced == kStatusFileInUse && tries < 50; ++tries) {
    if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    replaced = CreateServerFile(*other, name_, file_spec, true);
  }
  ASSERT_EQ(replaced, 0);
  store_ = OpenStore(name_);
  EXPECT_EQ(store_->Specification().Keys.size(), 1u);
  EXPECT_EQ(Walk(0), "");
  OpenStore(UniqueName("MISSING.DAT"), false, kStatusFileNotFound);
}

TEST_F(ServerStoreTest, StepsAreServedFromRowsReadAhead) {
  std::vector<std::pair<char, std::string>> records;
  for (char c = 'A'; c <= 'Z'; ++c) records.push_back({c, "aa"});
  for (char c = 'a'; c <= 'z'; ++c) records.push_back({c, "aa"});
  Fill(records);
  // A page of 17 rows: one seek, then one batch for the 16 steps.
  StoredRecord row;
  const uint64_t before = store_->session()->round_trips();
  ASSERT_EQ(store_->Find(0, Seek::kAtOrAfter, "C", 0, &row), 0);
  for (int i = 0; i < 16; ++i) {
    const std::string bound = row.Cursor;
    ASSERT_EQ(store_->Find(0, Seek::kNext, bound, 0, &row), 0);
  }
  EXPECT_EQ(row.Data[0], 'S');
  // Prepared statements cost one round trip each the first time.
  EXPECT_LE(store_->session()->round_trips() - before, 4u);

  // A row changed by someone else after the batch was read is seen as it was; a locked read goes
  // to the server and sees it as it is.
  auto writer = OpenStore(name_);
  ASSERT_EQ(writer->Update(20, Record('T', "zz"), 0, nullptr), 0);
  std::string bound = row.Cursor;
  ASSERT_EQ(store_->Find(0, Seek::kNext, bound, 0, &row), 0);
  EXPECT_EQ(row.Data.substr(1, 2), "aa");
  store_->DropReadAhead();
  ASSERT_EQ(store_->Find(0, Seek::kNext, "S", 0, &row), 0);
  EXPECT_EQ(row.Data.substr(1, 2), "zz");
  // A write drops the batch: the step after it sees what the server holds.
  bound = row.Cursor;
  ASSERT_EQ(store_->Find(0, Seek::kNext, bound, 0, &row), 0);  // U, new batch
  ASSERT_EQ(writer->Delete(22), 0);                                  // V
  ASSERT_EQ(store_->SetOwner(""), 0);
  bound = row.Cursor;
  ASSERT_EQ(store_->Find(0, Seek::kNext, bound, 0, &row), 0);
  EXPECT_EQ(row.Data[0], 'W');
}

// A Get Equal is planned once by the server, not at every call, and a block that takes over a
// closed block's session finds its statements prepared: one round trip a call from the first.
TEST_F(ServerStoreTest, SeeksArePlannedOnceAndStayPreparedForTheNextBlock) {
  // Enough records that a plan made without knowing how many rows a seek wants looks costly.
  const std::string name = UniqueName("PLANS.DAT");
  ASSERT_EQ(CreateServerFile(*session_, name, DecodedSpecification(Specification(8, {{{1, 4, kSegmentBinary}}})), false), 0);
  store_ = OpenStore(name);
  uint32_t n = 0;
  ASSERT_EQ(store_->Load([&n](std::string* record) {
              if (n == 20000) return int16_t{kStatusEndOfFile};
              record->assign(8, '-');
              Store32(record->data(), n++);
              return int16_t{kStatusSuccess};
            }),
            0);
  ASSERT_EQ(session_->Simple(("ANALYZE " + RecordsTable(store_->file_id())).c_str()), 0);
  StoredRecord row;
  std::string key;
  for (uint32_t i = 0; i < 20; ++i) {
    std::string raw(4, '\0');
    Store32(raw.data(), i * 997);
    key = CollationForm(store_->Specification(), store_->Specification().Keys[0], raw);
    ASSERT_EQ(store_->Find(0, Seek::kEqual, key, 0, &row), 0);
  }
  Rows plans;
  const std::string seek = RecordsTable(store_->file_id()) + " WHERE k0 >= $1";
  ASSERT_EQ(store_->session()->Exec("SELECT custom_plans, generic_plans FROM pg_prepared_statements"
                                    " WHERE strpos(statement, convert_from($1, 'UTF8')) > 0",
                                    {Param::Bytes(seek)}, &plans),
            0);
  ASSERT_EQ(plans.rows(), 1);
  EXPECT_LE(plans.int8(0, 0), 5);  // the server tries a few custom plans before it keeps one
  EXPECT_GE(plans.int8(0, 1), 15);

  store_.reset();
  store_ = OpenStore(name);
  const uint64_t before = store_->session()->round_trips();
  ASSERT_EQ(store_->Find(0, Seek::kEqual, key, 0, &row), 0);
  EXPECT_EQ(store_->session()->round_trips() - before, 1u);
}

TEST_F(ServerStoreTest, LoadAddsEveryRecordOrNone) {
  Fill({{'#', "zz"}});
  auto feed = [](std::vector<std::string> records) {
    return [records, i = size_t{0}](std::string* record) mutable {
      if (i == records.size()) return int16_t{kStatusEndOfFile};
      *record = records[i++];
      return int16_t{kStatusSuccess};
    };
  };
  std::vector<std::string> records;
  for (char c = 'A'; c <= 'Z'; ++c) records.push_back(Record(c, c < 'N' ? "aa" : "bb"));
  records.push_back(Record('A', "cc"));  // key 0 given twice
  EXPECT_EQ(store_->Load(feed(records)), kStatusDuplicateKey);
  EXPECT_EQ(Walk(0), "#");
  records.pop_back();
  ASSERT_EQ(store_->Load(feed(records)), 0);
  EXPECT_EQ(Walk(0), "#ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  std::string stat;
  ASSERT_EQ(store_->Stat(&stat), 0);
  EXPECT_EQ(Load32(stat.data() + 6), 27u);
  EXPECT_EQ(Load32(stat.data() + 32 + 6), 3u);
  StoredRecord row;
  ASSERT_EQ(store_->Insert(Record('a', "aa"), 0, &row), 0);
  EXPECT_EQ(row.Position, 28u);
}

TEST(ServerSessionTest, FailuresComeBackAsStatusesWithTheServersReason) {
  TEXLISTA_REQUIRE_RECORD_SERVER();
  int16_t status = 0;
  std::string error;
  // A password in the setting is refused before anything is sent.
  EXPECT_EQ(ServerConnection::Connect(ServerConninfo() + " password=x", &status, &error), nullptr);
  EXPECT_EQ(status, kStatusAccessDenied);
  EXPECT_EQ(error.find("x\""), std::string::npos);
  // A server that is not there: a status within the connect timeout.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ServerConnection::Connect("host=/nonexistent-folder port=5439 dbname=x", &status, &error), nullptr);
  EXPECT_EQ(status, kStatusIoError);
  EXPECT_FALSE(error.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));

  // A role without rights: 46 and the server's reason.
  auto admin = Connect();
  ASSERT_NE(admin, nullptr);
  const std::string name = UniqueName("LOCKED.DAT");
  ASSERT_EQ(CreateServerFile(*admin, name, DecodedSpecification(Specification(8, {{{1, 1, 0}}})), false), 0);
  admin->Simple("DROP ROLE IF EXISTS texlista_nobody");
  ASSERT_EQ(admin->Simple("CREATE ROLE texlista_nobody LOGIN"), 0);
  {
    ServerStore store(ServerConninfo() + " user=texlista_nobody", kRoot);
    EXPECT_EQ(store.Probe(PathOf(name)), kStatusAccessDenied);
    EXPECT_NE(store.session()->LastErrorText().find("permission denied"), std::string::npos)
        << store.session()->LastErrorText();
    EXPECT_EQ(LastServerError(), store.session()->LastErrorText());
  }
  {
    // Through the record manager the program is given: the reason comes with the status, for the
    // operator's message, and a call that succeeds afterwards has none.
    const platform::FixedEnvironment environment{
        {choice::kServerVariable, ServerConninfo() + " user=texlista_nobody"}};
    std::unique_ptr<RecordManager> manager = choice::ChooseRecordManager(environment, kRoot);
    recordmanager::testing::Block block;
    block.manager = manager.get();
    EXPECT_EQ(block.Open(PathOf(name).string()), kStatusAccessDenied);
    EXPECT_NE(manager->LastError().find("permission denied"), std::string::npos) << manager->LastError();
    std::string none;
    EXPECT_EQ(block.Call(kOpReset, none), kStatusSuccess);
    EXPECT_EQ(manager->LastError(), "");
  }
  admin->Simple("DROP ROLE texlista_nobody");

  // A session that loses its connection stays lost: every call gives 2 until it is opened anew.
  auto reader_store = OpenStore(name);
  ServerStore& reader = *reader_store;
  ServerConnection* lost = reader.session();
  Rows pid;
  ASSERT_EQ(lost->Exec("SELECT pg_backend_pid()::int4", {}, &pid), 0);
  ASSERT_EQ(admin->Exec("SELECT pg_terminate_backend($1)", {Param::Int4(pid.int4(0, 0))}), 0);
  StoredRecord row;
  EXPECT_EQ(reader.Find(0, Seek::kFirst, {}, 0, &row), kStatusIoError);
  EXPECT_TRUE(lost->broken());
  NoteServerError({});
  EXPECT_EQ(reader.Find(0, Seek::kFirst, {}, 0, &row), kStatusIoError);
  EXPECT_NE(LastServerError().find("connection to the record server was lost"), std::string::npos)
      << LastServerError();
}

int32_t BackendPid(ServerConnection& session) {
  Rows pid;
  EXPECT_EQ(session.Exec("SELECT pg_backend_pid()::int4", {}, &pid), 0);
  return pid.rows() == 1 ? pid.int4(0, 0) : 0;
}

// True once the backend `pid` waits for a lock, asked through `observer`.
bool Waiting(ServerConnection& observer, int32_t pid) {
  Rows waiting;
  return observer.Exec("SELECT 1 FROM pg_locks WHERE pid = $1 AND NOT granted", {Param::Int4(pid)},
                       &waiting) == 0 &&
         waiting.rows() > 0;
}

// A writer kept waiting past the lock timeout, a deadlock and a serialisation failure all mean
// that others are working on the file (85), not that a record is locked (84): the operator's
// message and recfile name that cause. Each condition is brought about for real.
TEST(ServerSessionTest, LockTimeoutDeadlockAndSerialisationFailureAreFileInUse) {
  TEXLISTA_REQUIRE_RECORD_SERVER();
  auto one = Connect(), two = Connect();
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  const std::string table = "texlista_conflict_" + std::to_string(getpid());
  ASSERT_EQ(one->Simple(("CREATE TABLE " + table + "(id int4 PRIMARY KEY, v int4);"
                         "INSERT INTO " + table + " VALUES (1, 0), (2, 0)").c_str()),
            0);
  auto lock = [&table](ServerConnection& session, int id) {
    return session.Simple(("SELECT v FROM " + table + " WHERE id = " + std::to_string(id) + " FOR UPDATE").c_str());
  };
  auto bump = [&table](ServerConnection& session, int id) {
    return session.Simple(("UPDATE " + table + " SET v = v + 1 WHERE id = " + std::to_string(id)).c_str());
  };
  struct Outcome {
    int16_t Status;
    std::string SqlState;
  };
  struct Case {
    const char* Condition;
    const char* SqlState;
    std::function<Outcome()> Provoke;
  } cases[] = {
      {"lock timeout", "55P03",
       [&] {
         EXPECT_EQ(one->Simple("BEGIN"), 0);
         EXPECT_EQ(lock(*one, 1), 0);
         const int16_t status = lock(*two, 1);
         return Outcome{status, two->LastSqlState()};
       }},
      {"deadlock", "40P01",
       [&] {
         EXPECT_EQ(one->Simple("BEGIN"), 0);
         EXPECT_EQ(two->Simple("BEGIN"), 0);
         EXPECT_EQ(lock(*one, 1), 0);
         EXPECT_EQ(lock(*two, 2), 0);
         const int32_t waiter = BackendPid(*one);
         int16_t first = 0;
         std::thread waiting([&] { first = lock(*one, 2); });
         // Until `one` waits, `two` would only wait for it; the server then finds the cycle.
         for (int i = 0; i < 100 && !Waiting(*two, waiter); ++i) {
           std::this_thread::sleep_for(std::chrono::milliseconds(20));
         }
         const int16_t second = lock(*two, 1);
         waiting.join();
         return first != 0 ? Outcome{first, one->LastSqlState()} : Outcome{second, two->LastSqlState()};
       }},
      {"serialisation failure", "40001",
       [&] {
         EXPECT_EQ(one->Simple("BEGIN ISOLATION LEVEL REPEATABLE READ"), 0);
         EXPECT_EQ(one->Simple(("SELECT v FROM " + table).c_str()), 0);
         EXPECT_EQ(bump(*two, 1), 0);
         const int16_t status = bump(*one, 1);
         return Outcome{status, one->LastSqlState()};
       }},
  };
  for (const Case& c : cases) {
    const Outcome outcome = c.Provoke();
    EXPECT_EQ(outcome.SqlState, c.SqlState) << c.Condition;
    EXPECT_EQ(outcome.Status, kStatusFileInUse) << c.Condition;
    (void)one->Simple("ROLLBACK");
    (void)two->Simple("ROLLBACK");
  }
  EXPECT_EQ(one->Simple(("DROP TABLE " + table).c_str()), 0);
}

// After its session ends (as a server restart ends them all), a block that holds no lock and no
// transaction goes on as if nothing happened, its shared gate taken back on a new session; one
// that held a record lock gets 2 with the reason, and works again once it opens the file anew.
TEST(ServerSessionTest, ABlockHoldingNothingResumesAfterItsSessionEnds) {
  TEXLISTA_REQUIRE_RECORD_SERVER();
  auto admin = Connect();
  ASSERT_NE(admin, nullptr);
  const std::string name = UniqueName("RESUME.DAT");
  const std::string path = PathOf(name).string();
  std::unique_ptr<Engine> engine = MakeServerEngine(ServerConninfo(), kRoot);
  recordmanager::testing::Block reader, locker, other;
  reader.manager = locker.manager = other.manager = engine.get();
  ASSERT_EQ(reader.Create(path, Specification(8, {{{1, 1, 0}}})), 0);
  ASSERT_EQ(reader.Open(path), 0);
  ASSERT_EQ(locker.Open(path), 0);
  ASSERT_EQ(reader.Insert("A-------"), 0);
  std::string record;
  ASSERT_EQ(locker.Get(kOpGetEqual + kLockBias, 0, &record, "A"), 0);

  // Every session that holds the file's gate ends, and is gone before the blocks call again.
  Rows id;
  ASSERT_EQ(admin->Exec("SELECT id FROM texlista_file WHERE name = $1", {Param::Bytes(name)}, &id), 0);
  const std::vector<Param> gate = {Param::Int8(kLockSpace), Param::Int8(id.int4(0, 0))};
  const char* holders =
      "FROM pg_locks WHERE locktype = 'advisory' AND classid::int8 = $1 AND objid::int8 = $2 AND objsubid = 1";
  Rows ended;
  ASSERT_EQ(admin->Exec(std::string("SELECT pg_terminate_backend(pid) ") + holders, gate, &ended), 0);
  ASSERT_EQ(ended.rows(), 2);
  Rows left;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(admin->Exec(std::string("SELECT pid ") + holders, gate, &left), 0);
    if (left.rows() == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(left.rows(), 0);

  ASSERT_EQ(reader.Get(kOpGetEqual, 0, &record, "A"), 0);
  EXPECT_EQ(record, "A-------");
  EXPECT_EQ(other.Open(path, kOpenExclusive), kStatusFileInUse);  // the reader's gate, taken back
  NoteServerError({});
  EXPECT_EQ(locker.Get(kOpGetEqual, 0, &record, "A"), kStatusIoError);
  EXPECT_NE(LastServerError().find("terminating connection"), std::string::npos) << LastServerError();
  ASSERT_EQ(locker.Close(), 0);
  ASSERT_EQ(locker.Open(path), 0);
  EXPECT_EQ(locker.Get(kOpGetEqual + kLockBias, 0, &record, "A"), 0);
}

int32_t BackendOf(ServerStore& store) {
  Rows pid;
  EXPECT_EQ(store.session()->Exec("SELECT pg_backend_pid()::int4", {}, &pid), 0);
  return pid.rows() == 1 ? pid.int4(0, 0) : 0;
}

// A closed block's session serves the next block of the process, holding nothing of the first:
// no advisory lock, no statement prepared for a file since replaced with other columns. One cut
// while it lay idle is not handed out.
TEST(ServerSessionTest, AClosedBlocksSessionIsReusedHoldingNothing) {
  TEXLISTA_REQUIRE_RECORD_SERVER();
  auto admin = Connect();
  ASSERT_NE(admin, nullptr);
  const std::string name = UniqueName("REUSE.DAT");
  ASSERT_EQ(CreateServerFile(*admin, name, DecodedSpecification(Specification(8, {{{1, 1, 0}}})), false), 0);
  int32_t backend = 0;
  {
    auto store = OpenStore(name);
    ServerLocks locks(*store);
    ASSERT_TRUE(locks.Open(PathOf(name)));
    ASSERT_TRUE(locks.LockGate(true));
    ASSERT_TRUE(locks.LockRecord(7));
    StoredRecord row;
    ASSERT_EQ(store->Insert("A-------", 0, &row), 0);
    backend = BackendOf(*store);
  }
  Rows held;
  ASSERT_EQ(admin->Exec("SELECT count(*)::int8 FROM pg_locks WHERE locktype = 'advisory' AND pid = $1",
                        {Param::Int4(backend)}, &held), 0);
  EXPECT_EQ(held.int8(0, 0), 0);

  // Replaced with a second key: an insert prepared for the old columns would now fail.
  ASSERT_EQ(CreateServerFile(*admin, name,
                             DecodedSpecification(Specification(8, {{{1, 1, 0}}, {{2, 2, kSegmentDuplicates}}})), true),
            0);
  {
    auto store = OpenStore(name);
    EXPECT_EQ(BackendOf(*store), backend);
    StoredRecord row;
    EXPECT_EQ(store->Insert("B-------", 0, &row), 0);
  }
  ASSERT_EQ(admin->Exec("SELECT pg_terminate_backend($1)", {Param::Int4(backend)}), 0);
  auto store = OpenStore(name);
  ASSERT_NE(store->session(), nullptr);
  EXPECT_FALSE(store->session()->broken());
  EXPECT_NE(BackendOf(*store), backend);
}

TEST(ServerNameTest, PathsUnderTheRootMapToFoldedNames) {
  struct Case {
    const char* Root;
    const char* Path;
    const char* Name;  // null: outside the root
  } cases[] = {
      {"/srv/kiv", "/srv/kiv/DADES/Textos", "DADES/TEXTOS"},
      {"/srv/kiv/", "/srv/kiv/dades\\textos", "DADES/TEXTOS"},
      {"/srv/kiv", "/SRV/KIV//Dades/textos", "DADES/TEXTOS"},
      {"/srv/kiv", "/srv/kivx/Textos", nullptr},
      {"/srv/kiv", "/srv/kiv", nullptr},
      {"/srv/kiv", "/srv/kiv/../etc/passwd", nullptr},
      {"/srv/kiv", "/tmp/Textos", nullptr},
      // Case and separators meet, accented letters included; accents and punctuation stay apart.
      {"/srv/kiv", "/srv/kiv/dades/Cafè.dat", "DADES/CAFÈ.DAT"},
      {"/srv/kiv", "/srv/kiv/DADES\\CAFÈ.DAT", "DADES/CAFÈ.DAT"},
      {"/srv/kiv", "/srv/kiv/DADES/CAFE.DAT", "DADES/CAFE.DAT"},
      {"/srv/kiv", "/srv/kiv/dades/año", "DADES/AÑO"},
      {"/srv/kiv", "/srv/kiv/dades/ANO", "DADES/ANO"},
      {"/srv/kiv", "/srv/kiv/dades/àvia", "DADES/ÀVIA"},
      {"/srv/kiv", "/srv/kiv/dades/õvia", "DADES/ÕVIA"},
      {"/srv/kiv", "/srv/kiv/dades/a_b", "DADES/A_B"},
      {"/srv/kiv", "/srv/kiv/dades/A B", "DADES/A B"},
      {"/srv/kiv", "/srv/kiv/dades/A-B", "DADES/A-B"},
      {"/srv/kiv", "/srv/kiv/dades/a@b", "DADES/A@B"},
      {"/srv/kiv", "/srv/kiv/dades/A[B", "DADES/A[B"},
  };
  for (const Case& c : cases) {
    std::string name;
    const bool inside = ServerName(c.Root, c.Path, &name);
    EXPECT_EQ(inside, c.Name != nullptr) << c.Path;
    if (inside && c.Name != nullptr) {
      EXPECT_EQ(name, c.Name) << c.Path;
    }
  }
}

}  // namespace
}  // namespace texlista::recordmanager::postgres
