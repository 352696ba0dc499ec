// The one place that chooses between the record manager's engines. The program (startup/) and the
// data utility (tools/) both ask here, given the environment; neither engine knows of the other.
//
// An installation keeps its record files on a record server when it names one:
// TEXLISTA_RECORD_SERVER when set (set empty, it names none), else the entry Servidor of [Dades] in
// Orvo.ini under its root (KIVROOT). Then every record file under the root is the server's and
// every other path a local file; otherwise every file is local.
#ifndef TEXLISTA_RECORDMANAGER_CHOICE_ENGINE_CHOICE_H_
#define TEXLISTA_RECORDMANAGER_CHOICE_ENGINE_CHOICE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "recordmanager/choice/server_module.h"
#include "recordmanager/record_manager.h"

namespace texlista::recordmanager::choice {

class EngineChoice {
 public:
  // The choice of the installation under `root` (KIVROOT: a system path prefix ending in a
  // separator; empty for none, when no Orvo.ini can name a server).
  EngineChoice(const platform::Environment& environment, std::string_view root);

  // Whether the installation names a record server.
  bool HasServer() const { return !conninfo_.empty(); }
  // The server's libpq connection string; empty without one.
  const std::string& Conninfo() const { return conninfo_; }
  // The root as the system writes it, and as the host names it.
  const std::string& Root() const { return root_; }
  const std::string& HostRoot() const { return host_root_; }

  // The server engine, loaded when the installation names a server; null when it names none or
  // the engine could not be loaded, and then ServerUnavailable() says why, naming the package.
  // Without it every call on the installation's files fails with status 2 and that reason.
  const ServerModule* Server() const { return server_; }
  const std::string& ServerUnavailable() const { return server_unavailable_; }

  // Whether the file at `host_path` (any spelling of it) is the server's, with its name there.
  bool OnServer(std::string_view host_path, std::string* name) const;
  // The file at `host_path` as the engine that keeps it names it, for what the data utility tells:
  // "server:DADES/TEXTOS.DAT" on the server, the path itself on the local disk.
  std::string Describe(std::string_view host_path) const;

  // A record manager for the installation's files. A child of fork() starts with no open files;
  // its parent's stay untouched.
  std::unique_ptr<RecordManager> MakeRecordManager() const;

  // The local engine alone, whatever the installation names: for a file the caller knows is a
  // local one (a copy's local end).
  static std::unique_ptr<RecordManager> MakeLocalRecordManager();

  // The data utility's check of the file at `host_path`, on the engine that keeps it: 0 sound,
  // 12 no such file, 30 not a record file, 2 damaged (a line per finding in `report`, a summary
  // line when sound), 85 held exclusively elsewhere, or the status of a server that cannot be
  // reached or refuses, with its reason.
  ReasonedStatus Verify(const std::string& host_path, std::string* report) const;

 private:
  std::string conninfo_;
  std::string root_;
  std::string host_root_;
  const ServerModule* server_ = nullptr;
  std::string server_unavailable_;
};

// The record manager of a program of the suite, for the installation under `root` (KIVROOT).
std::unique_ptr<RecordManager> ChooseRecordManager(const platform::Environment& environment,
                                                   std::string_view root);

}  // namespace texlista::recordmanager::choice

#endif  // TEXLISTA_RECORDMANAGER_CHOICE_ENGINE_CHOICE_H_
