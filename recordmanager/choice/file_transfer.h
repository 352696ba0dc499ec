// What `recfile copy` needs of the engines beyond the record manager's call: a whole local file
// read in one snapshot, and a new server file filled in one COPY and given its name in one
// statement. The data utility reaches them here, knowing neither engine.
#ifndef TEXLISTA_RECORDMANAGER_CHOICE_FILE_TRANSFER_H_
#define TEXLISTA_RECORDMANAGER_CHOICE_FILE_TRANSFER_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "recordmanager/choice/engine_choice.h"
#include "recordmanager/storage.h"

namespace texlista::recordmanager::choice {

// Every record of a local record file along key 0, in one read snapshot: one statement and one
// read lock for the walk, where a walk of Get Next calls takes one of each per record. The caller
// holds the file open through the record manager meanwhile, so its gate is held.
class LocalFileWalk {
 public:
  LocalFileWalk();
  ~LocalFileWalk();
  LocalFileWalk(const LocalFileWalk&) = delete;
  LocalFileWalk& operator=(const LocalFileWalk&) = delete;

  int16_t Begin(const std::filesystem::path& host_path);
  // 0 with `record` filled; 9 after the last record; 2 when the walk ends short of the file's
  // record count or beyond it (an index that lost or repeats records).
  int16_t Next(std::string* record);

 private:
  std::unique_ptr<RecordStore> store_;
  StoredRecord row_;
};

// How filling a new server file went: the step that stopped it (kDone when none did), its
// status, and the server's reason when it gave one.
struct ServerFill {
  enum class Step { kReach, kCreate, kOpen, kLoad, kOwner, kRename, kDone };
  Step Stopped = Step::kDone;
  int16_t Status = 0;
  std::string Reason;
};

// Makes the new server file `destination` (a host path under the choice's root, which must not
// exist) from the records `next` gives (0 and a record each time, 9 at the end, another status to
// give up), all or nothing: created under `temporary` (a system path under the root) by
// `create_temporary` through the record manager, filled in one COPY, given `owner` (code page
// 850; empty for none), and renamed to its name in one statement. A failure removes it again; a
// name already taken is kRename with 59, or kReach with 59 when it was taken before.
ServerFill FillNewServerFile(const EngineChoice& choice, const std::filesystem::path& destination,
                             const std::string& temporary,
                             const std::function<int16_t()>& create_temporary,
                             std::string_view owner,
                             const std::function<int16_t(std::string* record)>& next);

}  // namespace texlista::recordmanager::choice

#endif  // TEXLISTA_RECORDMANAGER_CHOICE_FILE_TRANSFER_H_
