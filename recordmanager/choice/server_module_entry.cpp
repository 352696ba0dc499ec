// The entry point of the server engine's module (texlista_pgsql.so): the one symbol it exports.
// Built into the module, and into the test and benchmark programs that link the engine
// themselves, so that they drive it in-process.
#include "platform/files.h"
#include "recordmanager/choice/file_transfer.h"
#include "recordmanager/choice/server_module.h"
#include "recordmanager/postgres/server_engine.h"
#include "recordmanager/postgres/server_store.h"
#include "recordmanager/postgres/server_verify.h"
#include "recordmanager/postgres/server_connection.h"

namespace texlista::recordmanager::choice {
namespace {

ReasonedStatus VerifyOnServer(const std::string& conninfo, const std::string& root,
                              const std::filesystem::path& path, std::string* report) {
  // The server's reason is noted per thread; only one given during this check is this check's.
  postgres::NoteServerError({});
  const int16_t status = postgres::VerifyServerFile(conninfo, root, path, report);
  return {status, status == kStatusSuccess ? std::string() : postgres::LastServerError()};
}

ServerFill FillOnServer(const std::string& conninfo, const std::string& root,
                        const std::filesystem::path& destination, const std::string& temporary,
                        const std::function<int16_t()>& create_temporary, std::string_view owner,
                        const std::function<int16_t(std::string* record)>& next) {
  using Step = ServerFill::Step;
  postgres::ServerStore store(conninfo, root);
  auto reason = [&store] {
    return store.session() == nullptr ? std::string() : store.session()->LastErrorText();
  };
  int16_t status = store.ProbeCreate(destination, false);
  if (status != kStatusSuccess) return {Step::kReach, status, reason()};
  const std::string final_name = store.name();
  status = create_temporary();
  if (status == kStatusFileExists) {
    // A copy of an earlier run of this process number that was killed; nobody else uses the name.
    if (store.Probe(platform::HostPath(temporary)) == kStatusSuccess) {
      (void)postgres::RemoveServerFile(*store.session(), store.name());
    }
    status = create_temporary();
  }
  if (status != kStatusSuccess) return {Step::kCreate, status, {}};
  ServerFill fill;
  status = store.Open(platform::HostPath(temporary), false);
  const std::string temporary_name = store.name();
  if (status != kStatusSuccess) fill = {Step::kOpen, status, reason()};
  if (fill.Stopped == Step::kDone) {
    status = store.Load(next);
    if (status != kStatusSuccess) fill = {Step::kLoad, status, reason()};
  }
  if (fill.Stopped == Step::kDone && !owner.empty()) {
    status = store.SetOwner(owner);
    if (status != kStatusSuccess) fill = {Step::kOwner, status, reason()};
  }
  if (fill.Stopped == Step::kDone) {
    status = postgres::RenameServerFile(*store.session(), temporary_name, final_name);
    if (status != kStatusSuccess) fill = {Step::kRename, status, reason()};
  }
  if (fill.Stopped != Step::kDone && store.session() != nullptr && !store.session()->broken()) {
    (void)postgres::RemoveServerFile(*store.session(), temporary_name);
  }
  return fill;
}

constexpr ServerModule kServerModule{
    kServerModuleInterface, TEXLISTA_VERSION,   &postgres::NewServerStore,
    &postgres::NewServerLocks, &postgres::ServerRecordManager, &postgres::ServerName,
    &VerifyOnServer,           &FillOnServer,
};

}  // namespace
}  // namespace texlista::recordmanager::choice

extern "C" __attribute__((visibility("default"))) const texlista::recordmanager::choice::ServerModule*
texlista_pgsql_module() {
  return &texlista::recordmanager::choice::kServerModule;
}
