#include "recordmanager/choice/engine_choice.h"

#include "platform/files.h"
#include "recordmanager/protocol.h"
#include "recordmanager/choice/routed_storage.h"
#include "recordmanager/choice/server_setting.h"
#include "recordmanager/postgres/server_engine.h"
#include "recordmanager/postgres/server_verify.h"
#include "recordmanager/postgres/server_connection.h"
#include "recordmanager/sqlite/engine_record_manager.h"
#include "recordmanager/sqlite/verify.h"

namespace texlista::recordmanager::choice {

EngineChoice::EngineChoice(const platform::Environment& environment, std::string_view root)
    : conninfo_(RecordServerSetting(environment, root)),
      root_(root),
      // The engine meets paths as the host names them.
      host_root_(root.empty() ? std::string()
                              : platform::LexicallyAbsolute(platform::HostPath(root)).string()) {}

bool EngineChoice::OnServer(std::string_view host_path, std::string* name) const {
  return HasServer() &&
         postgres::ServerName(host_root_, platform::LexicallyAbsolute(host_path).string(), name);
}

std::string EngineChoice::Describe(std::string_view host_path) const {
  std::string name;
  if (OnServer(host_path, &name)) return "server:" + name;
  return std::string(host_path);
}

std::unique_ptr<RecordManager> EngineChoice::MakeRecordManager() const {
  if (!HasServer()) return MakeLocalRecordManager();
  return postgres::ServerRecordManager(MakeRoutedEngine(conninfo_, host_root_));
}

std::unique_ptr<RecordManager> EngineChoice::MakeLocalRecordManager() {
  return std::make_unique<sqlite::EngineRecordManager>();
}

ReasonedStatus EngineChoice::Verify(const std::string& host_path, std::string* report) const {
  std::string name;
  if (!OnServer(host_path, &name)) return {sqlite::VerifyRecordFile(host_path, report), {}};
  // The server's reason is noted per thread; only one given during this check is this check's.
  postgres::NoteServerError({});
  const int16_t status = postgres::VerifyServerFile(conninfo_, host_root_,
                                                    platform::LexicallyAbsolute(host_path), report);
  return {status, status == kStatusSuccess ? std::string() : postgres::LastServerError()};
}

std::unique_ptr<RecordManager> ChooseRecordManager(const platform::Environment& environment,
                                                   std::string_view root) {
  return EngineChoice(environment, root).MakeRecordManager();
}

}  // namespace texlista::recordmanager::choice
