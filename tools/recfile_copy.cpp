// recfile copy: a record file between the local engine and the record server, all or nothing.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/environment.h"
#include "platform/files.h"
#include "recordmanager/choice/engine_choice.h"
#include "recordmanager/choice/file_transfer.h"
#include "recordmanager/protocol.h"
#include "session/session_settings.h"
#include "tools/progress_bar.h"
#include "tools/recfile.h"
#include "tools/recfile_shared.h"
#include "tools/record_file.h"

namespace texlista::tools {
namespace rm = recordmanager;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kServerPrefix = "server:";

// One side of a copy: a local record file, or `server:NAME`, a file on the installation's record
// server named by its path under the root.
struct CopySide {
  std::string Shown;   // as the command line gave it
  bool OnServer = false;
  std::string System;  // the path the record manager is given (code page 850)
  std::string Host;    // the same path as the host names it
};

// The installation's record server and root, asked for once, and only when a side names it.
struct ServerPlace {
  rm::choice::EngineChoice Choice;  // of the root KIVROOT, a system path prefix; "/" when unset
  std::unique_ptr<rm::RecordManager> Manager;
};

util::Result<CopySide> ParseSide(const std::string& text, std::optional<ServerPlace>& server) {
  CopySide side;
  side.Shown = text;
  if (!text.starts_with(kServerPrefix)) {
    auto system = SystemPath(text);
    if (!system.ok()) {
      return util::Status::Failure(system.status().reason());
    }
    side.System = std::move(*system);
    side.Host = text;
    return side;
  }
  const std::string name = text.substr(kServerPrefix.size());
  // The name stays under the root: nothing absolute, no step up out of it.
  const bool escapes = name.find("..") != std::string::npos;
  if (name.empty() || name.front() == '/' || name.front() == '\\' || escapes) {
    return util::Status::Failure(text + ": NAME must be a path under the installation's root, such as "
                    "server:DADES/Textos");
  }
  if (!server) {
    const platform::ProcessEnvironment environment;
    const std::string root = environment.Get("KIVROOT");
    rm::choice::EngineChoice choice(
        environment, root.empty() ? std::string(1, '/') : session::CompleteDirectory(root));
    if (!choice.HasServer()) {
      return util::Status::Failure(text + ": no record server is set (TEXLISTA_RECORD_SERVER, or Servidor in [Dades] "
                      "of Orvo.ini under KIVROOT)");
    }
    auto manager = choice.MakeRecordManager();
    server.emplace(ServerPlace{std::move(choice), std::move(manager)});
  }
  auto system = SystemPath(name);
  if (!system.ok()) {
    return util::Status::Failure(text + ": " + system.status().reason());
  }
  if (server->Choice.Root().size() + system->size() > kMaxSystemPathLength) {
    return util::Status::Failure(text + ": the name is longer than " + std::to_string(kMaxSystemPathLength) +
                 " bytes with the root");
  }
  side.OnServer = true;
  side.System = server->Choice.Root() + *system;
  side.Host = platform::HostPath(side.System).string();
  return side;
}

// Where the copy is written until it is complete, beside the destination's name.
std::string TemporaryName(const std::string& name) {
  return name + ".recfile-" + std::to_string(getpid());
}

// The source's records, along key 0; once it stops, `status` says why (9: the end). A local
// source is read in one walk of one snapshot (`walk`), beside the engine's open of it that holds
// its gate; a server source by the engine, whose steps read ahead.
class SourceReader {
 public:
  SourceReader(RecordFile& file, rm::choice::LocalFileWalk* walk, std::size_t record_length,
               ProgressBar& progress)
      : file_(file), walk_(walk), record_length_(record_length), progress_(progress) {}

  int16_t Next(std::string* record) {
    if (walk_ != nullptr) {
      status_ = walk_->Next(record);
    } else {
      record->resize(record_length_);
      auto length = static_cast<uint32_t>(record->size());
      status_ = file_.Call(read_ == 0 ? rm::kOpGetFirst : rm::kOpGetNext, record->data(), &length,
                           key_, 0, 0);
      if (status_ == rm::kStatusSuccess) record->resize(length);
    }
    if (status_ != rm::kStatusSuccess) return status_;
    ++read_;
    progress_.Update(read_ * record_length_, read_);
    return status_;
  }
  int16_t status() const { return status_; }
  uint64_t read() const { return read_; }

 private:
  RecordFile& file_;
  rm::choice::LocalFileWalk* walk_;
  std::size_t record_length_;
  ProgressBar& progress_;
  char key_[256] = {};
  uint64_t read_ = 0;
  int16_t status_ = rm::kStatusSuccess;
};

// Why a copy stopped; empty when it did not.
struct CopyOutcome {
  std::string Why;
  uint64_t Records = 0;
};

// Writes the records into a new local file named `temporary`, in one transaction, then gives it
// the destination's name unless something took that name meanwhile.
CopyOutcome CopyToLocal(SourceReader& reader, const CopySide& dst, const std::string& spec_bytes,
                        const std::string& owner) {
  const std::unique_ptr<rm::RecordManager> local = rm::choice::EngineChoice::MakeLocalRecordManager();
  const std::string temporary_host = TemporaryName(dst.Host);
  const std::string temporary = TemporaryName(dst.System);
  std::error_code ignored;
  fs::remove(temporary_host, ignored);
  int16_t status = RecordFile::Create(temporary, spec_bytes, local.get());
  if (status != rm::kStatusSuccess) return {"cannot create: " + StatusText(status)};
  CopyOutcome outcome;
  {
    RecordFile file(*local);
    status = file.Open(temporary, rm::kOpenExclusive, "");
    if (status == rm::kStatusSuccess) status = Transaction(file, rm::kOpBeginTransaction);
    if (status != rm::kStatusSuccess) outcome.Why = "cannot open the new file: " + StatusText(status);
    std::string record;
    char key[256] = {};
    while (outcome.Why.empty() && reader.Next(&record) == rm::kStatusSuccess) {
      auto length = static_cast<uint32_t>(record.size());
      status = file.Call(rm::kOpInsert, record.data(), &length, key, 0, 0);
      if (status != rm::kStatusSuccess) {
        outcome.Why = "record " + std::to_string(reader.read()) + ": insert: " + StatusText(status);
      }
    }
    if (outcome.Why.empty() && reader.status() != rm::kStatusEndOfFile) {
      outcome.Why = "reading record " + std::to_string(reader.read() + 1) + " of the source: " +
                    StatusText(reader.status());
    }
    if (outcome.Why.empty()) {
      status = Transaction(file, rm::kOpEndTransaction);
      if (status != rm::kStatusSuccess) outcome.Why = "completing the copy: " + StatusText(status);
    }
    if (outcome.Why.empty() && !owner.empty()) {
      std::string with_zero = owner + '\0';
      auto length = static_cast<uint32_t>(with_zero.size());
      status = file.Call(rm::kOpSetOwner, with_zero.data(), &length, key, 0, 0);
      if (status != rm::kStatusSuccess) outcome.Why = "setting the owner: " + StatusText(status);
    }
    status = file.Close();
    if (outcome.Why.empty() && status != rm::kStatusSuccess) {
      outcome.Why = "closing the new file: " + StatusText(status);
    }
  }
  // Closing the last connection folds the write-ahead log into the file; a log that still holds
  // pages would be lost when only the file takes the new name.
  if (outcome.Why.empty() && fs::file_size(temporary_host + "-wal", ignored) > 0 && !ignored) {
    outcome.Why = "the new file was not completed on disk";
  }
  // link() never replaces: a destination that appeared meanwhile is left as it is.
  if (outcome.Why.empty() && ::link(temporary_host.c_str(), dst.Host.c_str()) != 0) {
    outcome.Why = errno == EEXIST ? "exists already; it was left as it is"
                                  : "cannot give the copy its name: " + ErrnoText();
  }
  for (const char* suffix : {"", "-wal", "-shm", "-lock", "-journal"}) {
    fs::remove(temporary_host + suffix, ignored);
  }
  outcome.Records = reader.read();
  return outcome;
}

// Creates the file under a temporary name on the server, adds every record in one COPY, and
// renames it to the destination in one statement; a failure removes it again.
CopyOutcome CopyToServer(SourceReader& reader, const CopySide& dst, const std::string& spec_bytes,
                         const std::string& owner, ServerPlace& server) {
  using Step = rm::choice::ServerFill::Step;
  const std::string temporary = TemporaryName(dst.System);
  const rm::choice::ServerFill fill = rm::choice::FillNewServerFile(
      server.Choice, dst.Host, temporary,
      [&] { return RecordFile::Create(temporary, spec_bytes, server.Manager.get()); }, owner,
      [&reader](std::string* record) { return reader.Next(record); });
  CopyOutcome outcome{{}, reader.read()};
  const std::string status = StatusText(fill.Status);
  switch (fill.Stopped) {
    case Step::kDone: return outcome;
    case Step::kReach:
      outcome.Why = fill.Status == rm::kStatusFileExists ? "exists already; it was left as it is"
                                                         : "cannot reach it on the server: " + status;
      return outcome;
    case Step::kCreate: outcome.Why = "cannot create: " + status; return outcome;
    case Step::kOpen: outcome.Why = "cannot open the new file: " + status; return outcome;
    case Step::kLoad:
      if (reader.status() != rm::kStatusSuccess && reader.status() != rm::kStatusEndOfFile) {
        outcome.Why = "reading record " + std::to_string(reader.read() + 1) + " of the source: " +
                      StatusText(reader.status());
      } else {
        // The server's own reason, for the operator: a permission, a full disk, a lost connection.
        outcome.Why = "adding the records: " + status + (fill.Reason.empty() ? "" : " (" + fill.Reason + ")");
      }
      return outcome;
    case Step::kOwner: outcome.Why = "setting the owner: " + status; return outcome;
    case Step::kRename:
      outcome.Why = fill.Status == rm::kStatusFileExists ? "exists already; it was left as it is"
                                                         : "cannot give the copy its name: " + status;
      return outcome;
  }
  return outcome;
}

}  // namespace

util::Status CopyCommand(const std::string& source, const std::string& destination,
                const std::string& owner, RecfileIo& io) {
  std::optional<ServerPlace> server;
  auto src = ParseSide(source, server);
  if (!src.ok()) return src.status();
  auto dst = ParseSide(destination, server);
  if (!dst.ok()) return dst.status();
  auto system_owner = ToTarget(destination, owner);
  if (!system_owner.ok()) return system_owner.status();
  if (!system_owner->Owner.empty() && !session::IsOwnerName(system_owner->Owner)) {
    return util::Status::Failure("the owner name must be four characters, none of them a control character "
                    "or \";\" (" + destination + " was not created)");
  }
  if (!dst->OnServer) {
    std::error_code error;
    if (fs::exists(dst->Host, error)) {
      return util::Status::Failure(destination + ": exists already; it was left as it is");
    }
  }

  const std::unique_ptr<rm::RecordManager> local = rm::choice::EngineChoice::MakeLocalRecordManager();
  RecordFile records(src->OnServer ? *server->Manager : *local);
  int16_t status = records.Open(src->System, rm::kOpenReadOnly, system_owner->Owner);
  if (status != rm::kStatusSuccess) return OpenFailed(source, status);
  rm::FileSpecification file_spec;
  status = records.Stat(&file_spec);
  if (status != rm::kStatusSuccess) return util::Status::Failure(source + ": stat: " + StatusText(status));

  rm::choice::LocalFileWalk walk;
  if (!src->OnServer) {
    status = walk.Begin(src->Host);
    if (status != rm::kStatusSuccess) return util::Status::Failure(source + ": reading: " + StatusText(status));
  }

  ProgressBar progress(io.Err, io.Progress, io.Now, file_spec.Records * file_spec.RecordLength);
  SourceReader reader(records, src->OnServer ? nullptr : &walk, file_spec.RecordLength, progress);
  const CopyOutcome outcome =
      dst->OnServer
          ? CopyToServer(reader, *dst, file_spec.Bytes, system_owner->Owner, *server)
          : CopyToLocal(reader, *dst, file_spec.Bytes, system_owner->Owner);
  progress.Finish(outcome.Records * file_spec.RecordLength, outcome.Records);
  records.Close();
  if (!outcome.Why.empty()) {
    return util::Status::Failure(destination + ": " + outcome.Why + "; nothing was copied");
  }
  io.Out << "copied " << outcome.Records << " records of " << source << " to " << destination
         << '\n';
  return util::Status::Ok();
}

}  // namespace texlista::tools
