// `recfile copy` between the local engine and the record server: runs in the record server's test
// program, against its throwaway server.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "recordmanager/postgres/server_store.h"
#include "recordmanager/postgres/server_test_util.h"
#include "testing/temp_dir.h"
#include "tools/recfile.h"
#include "tools/recfile_test_rig.h"

namespace texlista::tools {
namespace {

namespace server = recordmanager::postgres::testing;

class RecfileServerTest : public testing::RecfileRig {
 protected:
  void SetUp() override {
    TEXLISTA_REQUIRE_RECORD_SERVER();
    // The root is a folder of its own: the local files of the test lie outside it.
    setenv("TEXLISTA_RECORD_SERVER", server::ServerConninfo().c_str(), 1);
    setenv("KIVROOT", (dir_.Prefix() + "root/").c_str(), 1);
    dir_.Write("root/Orvo.ini", "");
    // 40-byte records: a unique key, and a key with duplicates; every byte value in the tails.
    dir_.Write("t.def", "record-length 40\npage-size 512\nkey 0 1 6\nkey 1 7 4 duplicates\n");
    ASSERT_EQ(Run({"define", Path("t.xdf"), Path("t.def")}).Code, kExitOk);
  }

  // A local record file of `count` records, loaded out of key order.
  void MakeLocal(const std::string& file, int count) {
    ASSERT_EQ(Run({"create", file, Path("t.xdf")}).Code, kExitOk);
    std::ofstream in(Path("in.seq"), std::ios::binary);
    for (int n = 0; n < count; ++n) {
      const int i = (n * 7919) % count;  // 7919 is prime: every number once, scattered
      char head[16];
      std::snprintf(head, sizeof head, "%06dG%03d", i, i % 50);
      std::string record(head, 10);
      for (int b = 0; b < 30; ++b) record += static_cast<char>((i * 31 + b * 17) & 0xFF);
      in << "40," << record << "\r\n";
    }
    in.close();
    const Result load = Run({"load", file, Path("in.seq")});
    ASSERT_EQ(load.Code, kExitOk) << load.Err;
  }
};

TEST_F(RecfileServerTest, CopyThereAndBackKeepsEveryRecordInKeyOrder) {
  const std::string name = server::UniqueName("COPIA");
  MakeLocal(Path("a.dat"), 3000);
  const Result up = Run({"copy", Path("a.dat"), "server:DADES/" + name});
  ASSERT_EQ(up.Code, kExitOk) << up.Err;
  EXPECT_EQ(up.Out, "copied 3000 records of " + Path("a.dat") + " to server:DADES/" + name + "\n");
  // The copy is the server's file of that name under the root, found case-blind.
  const std::string on_server = Path("root/dades/" + name);
  EXPECT_NE(Run({"stat", on_server}).Out.find("records: 3000\n"), std::string::npos);

  const Result down = Run({"copy", "server:DADES/" + name, Path("b.dat")});
  ASSERT_EQ(down.Code, kExitOk) << down.Err;
  const std::string original = Saved(Path("a.dat"));
  EXPECT_EQ(Saved(on_server), original);
  EXPECT_EQ(Saved(Path("b.dat")), original);
  const Result stat = Run({"stat", Path("b.dat")});
  EXPECT_NE(stat.Out.find("key 1: 4 bytes, 1 segment, 50 unique values"), std::string::npos)
      << stat.Out;

  // An existing destination on either side is refused and left as it is.
  for (const std::string& target : {"server:DADES/" + name, Path("b.dat")}) {
    SCOPED_TRACE(target);
    const Result again = Run({"copy", Path("b.dat"), target});
    EXPECT_EQ(again.Code, kExitFailed);
    EXPECT_NE(again.Err.find("exists already"), std::string::npos) << again.Err;
  }
  EXPECT_EQ(Saved(on_server), original);
}

// A server is chosen: every spelling of a path under the root reaches the server's file, and each
// command says which file it acted on as the engine names it.
TEST_F(RecfileServerTest, AnySpellingOfAPathUnderTheRootIsTheServersFile) {
  const std::string name = server::UniqueName("CAMI");
  std::filesystem::create_directories(Path("root/DADES"));
  const std::string plain = Path("root/DADES/" + name);
  const std::string shown = "server:DADES/" + name;
  const Result created = Run({"create", Path("root/DADES/../DADES/" + name), Path("t.xdf")});
  ASSERT_EQ(created.Code, kExitOk) << created.Err;
  EXPECT_EQ(created.Out, "created " + shown + "\n");
  dir_.Write("one.seq", "40," + std::string("000001G001") + std::string(30, 'x') + "\r\n");
  const Result loaded = Run({"load", Path("root/./DADES/" + name), Path("one.seq")});
  EXPECT_EQ(loaded.Out, "loaded 1 records into " + shown + "\n") << loaded.Err;
  // A relative path from inside the root.
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(Path("root"));
  const Result stat = Run({"stat", "DADES/" + name});
  std::filesystem::current_path(was);
  EXPECT_TRUE(stat.Out.starts_with("file: " + shown + "\nrecord length: 40\n")) << stat.Out << stat.Err;
  EXPECT_NE(stat.Out.find("records: 1\n"), std::string::npos) << stat.Out;
  // Nothing local was made under any spelling.
  EXPECT_FALSE(std::filesystem::exists(plain));
  EXPECT_EQ(Run({"check", plain}).Out, "file: " + shown + "\n1 records, 2 keys: sound\n");
}

std::string ReadUntil(int fd, long records) {
  std::string text;
  const std::regex count("(\\d+) records");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (long last = 0; last < records && std::chrono::steady_clock::now() < deadline;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    for (std::sregex_iterator it(text.begin(), text.end(), count), end; it != end; ++it) {
      last = std::stol((*it)[1]);
    }
  }
  return text;
}

TEST_F(RecfileServerTest, KilledOrRefusedCopyLeavesNoDestination) {
  const std::string name = server::UniqueName("MITJA");
  MakeLocal(Path("a.dat"), 200000);

  // A source that cannot be read leaves nothing behind either.
  EXPECT_EQ(Run({"copy", Path("cap.dat"), "server:DADES/" + name}).Code, kExitFailed);
  EXPECT_EQ(Run({"stat", Path("root/DADES/" + name)}).Code, kExitFailed);

  // The child's stderr is a terminal, so it draws its progress: the count tells how far it got.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  const std::string destination = "server:DADES/" + name;
  const pid_t child = fork();
  if (child == 0) {
    dup2(terminal, STDERR_FILENO);
    execl(TEXLISTA_RECFILE, "recfile", "copy", Path("a.dat").c_str(), destination.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(terminal);
  const std::string drawn = ReadUntil(master, 20000);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(master);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the copy ended before it could be killed: " << drawn;

  const Result stat = Run({"stat", Path("root/DADES/" + name)});
  EXPECT_EQ(stat.Code, kExitFailed);
  EXPECT_NE(stat.Err.find("file not found"), std::string::npos) << stat.Err;
  // The name is free: a copy now succeeds.
  const Result copy = Run({"copy", Path("a.dat"), destination});
  EXPECT_EQ(copy.Code, kExitOk) << copy.Err;
}

// `check` on a file of the server: a sound copy passes; what was changed there behind the engine's
// back is each found.
TEST_F(RecfileServerTest, CheckOnTheServerFindsRowsCountsAndIndexesThatDisagree) {
  const std::string name = server::UniqueName("CHECK");
  MakeLocal(Path("a.dat"), 300);
  ASSERT_EQ(Run({"copy", Path("a.dat"), "server:DADES/" + name}).Code, kExitOk);
  const std::string on_server = Path("root/DADES/" + name);
  const Result sound = Run({"check", on_server});
  EXPECT_EQ(sound.Code, kExitOk) << sound.Err;
  EXPECT_EQ(sound.Out, "file: server:DADES/" + name + "\n300 records, 2 keys: sound\n");

  int16_t status = 0;
  std::string error;
  auto admin = recordmanager::postgres::ServerConnection::Connect(server::ServerConninfo(), &status, &error);
  ASSERT_NE(admin, nullptr) << error;
  std::string folded;
  ASSERT_TRUE(recordmanager::postgres::ServerName(Path("root"), on_server, &folded));
  recordmanager::postgres::Rows id;
  ASSERT_EQ(admin->Exec("SELECT id FROM texlista_file WHERE name = $1",
                        {recordmanager::postgres::Param::Bytes(folded)}, &id), 0);
  ASSERT_EQ(id.rows(), 1);
  const std::string table = "texlista_records_" + std::to_string(id.int4(0, 0));
  const std::string file_row = " WHERE id = " + std::to_string(id.int4(0, 0));
  const struct {
    std::string Damage;
    std::string Finding;
  } cases[] = {
      {"UPDATE " + table + " SET k0 = '\\x00'::bytea WHERE position = 5",
       "record 5: key 0 does not match the record"},
      {"UPDATE " + table + " SET data = substring(data FROM 1 FOR 10) WHERE position = 7",
       "record 7: length 10"},
      {"UPDATE texlista_file SET last_position = 299" + file_row,
       "record 300: above the last position handed out (299)"},
      {"UPDATE texlista_file SET record_count = 301" + file_row, "record count 301, records found 300"},
      {"DROP INDEX " + table + "_k1", "key 1: no index"},
  };
  for (const auto& c : cases) ASSERT_EQ(admin->Simple(c.Damage.c_str()), 0) << c.Damage;
  const Result damaged = Run({"check", on_server});
  EXPECT_EQ(damaged.Code, kExitFailed);
  for (const auto& c : cases) EXPECT_NE(damaged.Out.find(c.Finding + "\n"), std::string::npos) << damaged.Out;
  EXPECT_NE(damaged.Err.find("damaged (see the report above)"), std::string::npos) << damaged.Err;

  // A role that may find the file but not read its rows: the server's refusal, not a verdict.
  admin->Simple("DROP OWNED BY texlista_reader; DROP ROLE IF EXISTS texlista_reader");
  ASSERT_EQ(admin->Simple("CREATE ROLE texlista_reader LOGIN; "
                          "GRANT SELECT ON texlista_file TO texlista_reader"), 0);
  setenv("TEXLISTA_RECORD_SERVER", (server::ServerConninfo() + " user=texlista_reader").c_str(), 1);
  const Result refused = Run({"check", on_server});
  setenv("TEXLISTA_RECORD_SERVER", server::ServerConninfo().c_str(), 1);
  admin->Simple("DROP OWNED BY texlista_reader; DROP ROLE texlista_reader");
  EXPECT_EQ(refused.Code, kExitFailed);
  EXPECT_EQ(refused.Out, "");
  EXPECT_EQ(refused.Err.find("damaged"), std::string::npos) << refused.Err;
  EXPECT_NE(refused.Err.find("permission denied"), std::string::npos) << refused.Err;
}

TEST_F(RecfileServerTest, LoadBesideAProgramGoesInWholeOrNotAtAll) {
  const std::string name = server::UniqueName("COSTAT");
  MakeLocal(Path("a.dat"), 10);
  ASSERT_EQ(Run({"copy", Path("a.dat"), "server:DADES/" + name}).Code, kExitOk);
  auto record = [](const std::string& head) { return head + std::string(40 - head.size(), 'r'); };
  LoadBesideAProgram(Path("root/DADES/" + name), {record("000100G001"), record("000101G001"), record("000102G002")},
                     record("000003G003"));
}

// A program with the server's file open reads it as it was until the load commits, the count too.
TEST_F(RecfileServerTest, ProgramSeesNoneOfALoadUntilItIsWhole) {
  const std::string name = server::UniqueName("SENCER");
  MakeLocal(Path("a.dat"), 10);
  ASSERT_EQ(Run({"copy", Path("a.dat"), "server:DADES/" + name}).Code, kExitOk);
  {
    std::ofstream big(Path("big.seq"), std::ios::binary);
    char head[16];
    for (int i = 0; i < 100000; ++i) {
      std::snprintf(head, sizeof head, "%06dG%03d", 100 + i, i % 50);
      big << "40," << std::string(head, 10) << std::string(30, 'b') << "\r\n";
    }
  }
  const std::string file = Path("root/DADES/" + name);
  RecordFile program;
  ASSERT_EQ(program.Open(*SystemPath(file), recordmanager::kOpenNormal, ""), 0);

  int master = -1;
  int terminal = -1;
  ASSERT_NO_FATAL_FAILURE(OpenTerminal(&master, &terminal));
  const pid_t child = fork();
  if (child == 0) {
    dup2(terminal, STDERR_FILENO);
    dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
    execl(TEXLISTA_RECFILE, "recfile", "load", file.c_str(), Path("big.seq").c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(terminal);
  const std::string drawn = ReadUntil(master, 20000);
  // Stopped, the load cannot commit under the reads below.
  kill(child, SIGSTOP);
  if (drawn.find("100%") != std::string::npos) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    FAIL() << "the load had read all its input before it could be stopped";
  }
  recordmanager::FileSpecification seen;
  EXPECT_EQ(program.Stat(&seen), 0);
  EXPECT_EQ(seen.Records, 10u) << drawn;
  std::string record(40, '\0');
  auto length = static_cast<uint32_t>(record.size());
  char key[256] = "000100";
  EXPECT_EQ(program.Call(recordmanager::kOpGetEqual, record.data(), &length, key, 255, 0),
            recordmanager::kStatusKeyNotFound);
  kill(child, SIGCONT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(master);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitOk) << status << drawn;
  EXPECT_EQ(program.Stat(&seen), 0);
  EXPECT_EQ(seen.Records, 100010u);
}

}  // namespace
}  // namespace texlista::tools
