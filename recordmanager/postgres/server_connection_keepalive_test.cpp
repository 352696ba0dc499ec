// A workstation that drops off the network: its locks must be free for the others within 30 s,
// not after the system's two hours of TCP keepalive. The workstation is a child process in a
// network namespace of its own, joined to this machine by a veth pair the test makes (10.250.N.1
// here, 10.250.N.2 there; no other address is ever a target); its cable is pulled by taking the
// link down. Needs root and PostgreSQL's server programs; skips, saying why, without them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "recordmanager/engine_test_util.h"
#include "recordmanager/postgres/server_engine.h"
#include "recordmanager/postgres/server_test_util.h"

namespace texlista::recordmanager::postgres {
namespace {

using recordmanager::testing::Block;
using recordmanager::testing::Specification;
using testing::MakeServerEngine;

constexpr const char* kRoot = "/texlista-keepalive-root";

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string Script() { return std::string(TEXLISTA_SOURCE_ROOT) + "/scripts/record-server.sh"; }

// The namespace, the veth pair and a server listening on this side's address; all gone again at
// the end, whatever happened.
class Network {
 public:
  Network() {
    const int n = static_cast<int>(getpid() % 250) + 1;
    name_ = "texlista-ka-" + std::to_string(getpid());
    host_link_ = "tlka" + std::to_string(getpid() % 100000) + "h";
    there_link_ = "tlka" + std::to_string(getpid() % 100000) + "n";
    here_ = "10.250." + std::to_string(n) + ".1";
    there_ = "10.250." + std::to_string(n) + ".2";
  }
  ~Network() {
    if (!folder_.empty()) Run(Script() + " stop " + folder_);
    Run("ip link del " + host_link_);
    Run("ip netns del " + name_);
  }

  // Empty when it is all in place, otherwise why not.
  std::string MakeNetwork() {
    if (geteuid() != 0) return "making a network namespace needs root";
    if (!Run("ip netns add " + name_)) return "this machine cannot make network namespaces (ip netns add)";
    if (!Run("ip link add " + host_link_ + " type veth peer name " + there_link_) ||
        !Run("ip link set " + there_link_ + " netns " + name_) ||
        !Run("ip addr add " + here_ + "/24 dev " + host_link_) || !Run("ip link set " + host_link_ + " up") ||
        !Run("ip netns exec " + name_ + " ip addr add " + there_ + "/24 dev " + there_link_) ||
        !Run("ip netns exec " + name_ + " ip link set " + there_link_ + " up") ||
        !Run("ip netns exec " + name_ + " ip link set lo up")) {
      return "this machine cannot make a veth pair in a network namespace";
    }
    return {};
  }

  // Starts the server; empty on success, otherwise why not. `conninfo` reaches it over the veth.
  std::string StartServer() {
    char made[] = "/tmp/texlista-keepalive-XXXXXX";
    if (mkdtemp(made) == nullptr) return "no temporary folder";
    folder_ = made;
    FILE* out = popen((Script() + " start " + folder_ + " " + here_ + " 2>/dev/null").c_str(), "r");
    char line[1024];
    std::string text;
    while (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) text += line;
    if (out == nullptr || pclose(out) != 0 || text.empty()) return "no record server (scripts/record-server.sh)";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    local_ = text;
    // The same server through the veth: host=<address> replaces the socket folder.
    remote_ = text + " host=" + here_;
    return {};
  }

  // Moves the calling process into the namespace.
  bool Enter() const {
    const int fd = open(("/var/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
    const bool entered = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) close(fd);
    return entered;
  }
  // The cable, pulled: the workstation's side of the link goes down.
  bool PullCable() const { return Run("ip netns exec " + name_ + " ip link set " + there_link_ + " down"); }

  const std::string& local() const { return local_; }
  const std::string& remote() const { return remote_; }

 private:
  std::string name_, host_link_, there_link_, here_, there_, folder_, local_, remote_;
};

TEST(ServerKeepaliveTest, AWorkstationThatDropsOffTheNetworkHasItsLocksFreedWithin30Seconds) {
  Network network;
  if (const std::string why = network.MakeNetwork(); !why.empty()) GTEST_SKIP() << why;
  if (const std::string why = network.StartServer(); !why.empty()) GTEST_SKIP() << why;
  const std::string path = std::string(kRoot) + "/DADES/CLAUS.DAT";
  std::unique_ptr<Engine> here = MakeServerEngine(network.local(), kRoot);
  Block a;
  a.manager = here.get();
  ASSERT_EQ(a.Create(path, Specification(8, {{{1, 1, 0}}})), 0);
  ASSERT_EQ(a.Open(path), 0);
  std::string record = "A-------";
  ASSERT_EQ(a.Call(kOpInsert, record), 0);
  ASSERT_EQ(a.Close(), 0);

  // The workstation: in the namespace, over the veth, it holds the file exclusively and a record.
  bool ready = false;
  const pid_t pid = recordmanager::testing::StartHoldingChild(
      [&network, &path] {
        if (!network.Enter()) return false;
        auto* engine = MakeServerEngine(network.remote(), kRoot).release();  // kept until the kill
        auto* holder = new Block;
        holder->manager = engine;
        std::string r;
        return holder->Open(path, kOpenExclusive) == 0 && holder->Get(kOpGetEqual + kLockBias, 0, &r, "A") == 0;
      },
      &ready);
  ASSERT_GT(pid, 0);
  struct Reap {
    pid_t pid;
    ~Reap() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reap{pid};
  ASSERT_TRUE(ready);
  EXPECT_EQ(a.Open(path), kStatusFileInUse);

  // The process lives on, but nothing reaches it any more: only the server can tell.
  ASSERT_TRUE(network.PullCable());
  const auto pulled = std::chrono::steady_clock::now();
  int16_t status = kStatusFileInUse;
  while (status == kStatusFileInUse && std::chrono::steady_clock::now() - pulled < std::chrono::seconds(40)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    status = a.Open(path);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - pulled;
  ASSERT_EQ(status, 0) << "the vanished workstation still held the file after " << took.count() << " s";
  EXPECT_LT(took.count(), 30.0);
  EXPECT_EQ(a.Get(kOpGetEqual + kLockBias, 0, &record, "A"), 0);
  std::printf("locks of the vanished workstation free after %.1f s\n", took.count());
}

}  // namespace
}  // namespace texlista::recordmanager::postgres
