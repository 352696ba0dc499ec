/*
 * Finds the server engine's table. It first takes an entry point already linked into the process,
 * and otherwise the module file in each candidate folder in turn, stopping at the first folder
 * that has the file. Each table is checked for its interface number and the suite version before
 * use, and each failure becomes one message naming the package to install and the cause.
 */
#include "recordmanager/choice/server_module.h"

#include <dlfcn.h>

#include <system_error>
#include <vector>

namespace texlista::recordmanager::choice {
namespace {

namespace fs = std::filesystem;
using Entry = const ServerModule* (*)();

std::string Install(std::string_view why) {
  return "the record server engine is not available (install the package " +
         std::string(kServerModulePackage) + " " + TEXLISTA_VERSION + "): " + std::string(why);
}

util::Result<const ServerModule*> Checked(Entry entry, const std::string& where) {
  const ServerModule* module = entry();
  // A null table counts as one of another interface.
  if (module == nullptr || module->Interface != kServerModuleInterface) {
    return util::Status::Failure(Install(where + " is of another interface"));
  }
  // The version is compared as text with this build's TEXLISTA_VERSION, and any difference refuses
  // the module.
  if (std::string_view(module->Version) != TEXLISTA_VERSION) {
    return util::Status::Failure(Install(where + " is of version " + module->Version));
  }
  return module;
}

// Where the module may be, in order: the folder the variable names (alone), else beside the
// program (a build tree) and the library folder of the prefix the program is installed under.
std::vector<fs::path> Places(const platform::Environment& environment) {
  // When the variable is set, its folder is the only place searched.
  if (const auto folder = environment.Lookup(kServerModuleVariable)) return {fs::path(*folder)};
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  // Without the program's own path there is nowhere to look, and the failure message then says
  // "any folder".
  if (error) return {};
  const fs::path folder = program.parent_path();
  return {folder, folder.parent_path() / TEXLISTA_MODULE_LIBDIR};
}

}  // namespace

util::Result<const ServerModule*> LoadServerModule(const platform::Environment& environment) {
  // A linked-in entry point wins over any module file, and the folders are then never searched.
  if (void* own = dlsym(RTLD_DEFAULT, kServerModuleEntry); own != nullptr) {
    return Checked(reinterpret_cast<Entry>(own), "the linked-in engine");
  }
  std::string searched;
  for (const fs::path& place : Places(environment)) {
    const fs::path file = place / kServerModuleFile;
    std::error_code error;
    if (!fs::exists(file, error)) {
      // Only folders that lack the file are listed; a folder whose file fails to open or to pass
      // the checks ends the search there.
      searched += (searched.empty() ? "" : ", ") + place.string();
      continue;
    }
    // Never closed: every store and record manager it makes runs its code.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return util::Status::Failure(Install(dlerror()));
    void* entry = dlsym(handle, kServerModuleEntry);
    if (entry == nullptr) return util::Status::Failure(Install(dlerror()));
    return Checked(reinterpret_cast<Entry>(entry), file.string());
  }
  return util::Status::Failure(Install(std::string("no ") + kServerModuleFile + " in " +
                                       (searched.empty() ? "any folder" : searched)));
}

}  // namespace texlista::recordmanager::choice
