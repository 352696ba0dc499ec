/*
 * Settles once, at construction, which engine keeps each record file: it reads the server setting,
 * turns the root into its host spelling, and loads the server module only when a server is named.
 * Every later call branches on one of three states. With no server, everything is local. With a
 * named server whose module failed, every call answers kStatusIoError with the stored reason. With
 * a loaded module, it decides path by path whether a file is the server's.
 */
#include "recordmanager/choice/engine_choice.h"

#include "platform/files.h"
#include "recordmanager/protocol.h"
#include "recordmanager/choice/routed_storage.h"
#include "recordmanager/choice/server_setting.h"
#include "recordmanager/sqlite/engine_record_manager.h"
#include "recordmanager/sqlite/verify.h"

namespace texlista::recordmanager::choice {
namespace {

// The record manager of an installation whose record server cannot be used from here, for the
// server engine's module did not load: every call fails, with the reason for the operator.
class UnavailableRecordManager final : public RecordManager {
 public:
  explicit UnavailableRecordManager(std::string reason) : reason_(std::move(reason)) {}
  // Answers kStatusIoError for every operation without touching the buffers, so LastError is how
  // the operator learns why.
  int16_t Call(int16_t, void*, void*, uint32_t*, void*, uint8_t, int8_t) override {
    return kStatusIoError;
  }
  std::string LastError() const override { return reason_; }

 private:
  std::string reason_;
};

}  // namespace

EngineChoice::EngineChoice(const platform::Environment& environment, std::string_view root)
    : conninfo_(RecordServerSetting(environment, root)),
      root_(root),
      // The engine meets paths as the host names them.
      host_root_(root.empty() ? std::string()
                              : platform::LexicallyAbsolute(platform::HostPath(root)).string()) {
  // Without a named server nothing is loaded, so a local installation never opens the module.
  if (!HasServer()) return;
  util::Result<const ServerModule*> server = LoadServerModule(environment);
  if (server.ok()) {
    server_ = *server;
  } else {
    server_unavailable_ = server.status().reason();
  }
}

bool EngineChoice::OnServer(std::string_view host_path, std::string* name) const {
  // Without a loaded module no path is the server's, even when a server is named.
  return server_ != nullptr &&
         server_->Name(host_root_, platform::LexicallyAbsolute(host_path).string(), name);
}

std::string EngineChoice::Describe(std::string_view host_path) const {
  std::string name;
  if (OnServer(host_path, &name)) return "server:" + name;
  return std::string(host_path);
}

std::unique_ptr<RecordManager> EngineChoice::MakeRecordManager() const {
  if (!HasServer()) return MakeLocalRecordManager();
  // A named but unloadable server never falls back to local files; it yields a manager whose every
  // call fails.
  if (server_ == nullptr) return std::make_unique<UnavailableRecordManager>(server_unavailable_);
  return server_->MakeRecordManager(MakeRoutedEngine(*server_, conninfo_, host_root_));
}

std::unique_ptr<RecordManager> EngineChoice::MakeLocalRecordManager() {
  return std::make_unique<sqlite::EngineRecordManager>();
}

ReasonedStatus EngineChoice::Verify(const std::string& host_path, std::string* report) const {
  // Checked before OnServer, which with no module would call every path local and verify a server
  // file as a local one.
  if (HasServer() && server_ == nullptr) return {kStatusIoError, server_unavailable_};
  std::string name;
  if (!OnServer(host_path, &name)) return {sqlite::VerifyRecordFile(host_path, report), {}};
  return server_->Verify(conninfo_, host_root_, platform::LexicallyAbsolute(host_path), report);
}

std::unique_ptr<RecordManager> ChooseRecordManager(const platform::Environment& environment,
                                                   std::string_view root) {
  return EngineChoice(environment, root).MakeRecordManager();
}

}  // namespace texlista::recordmanager::choice
