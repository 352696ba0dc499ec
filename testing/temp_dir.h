// A scratch directory for one test, removed with everything in it when the object dies.
#ifndef TEXLISTA_TESTING_TEMP_DIR_H_
#define TEXLISTA_TESTING_TEMP_DIR_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace texlista::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The directory as the system writes a directory prefix: ending in a separator.
  std::string Prefix() const { return path_.string() + "/"; }

  // Writes `bytes` to `relative` (folders made as needed) and returns the full path.
  std::filesystem::path Write(std::string_view relative, std::string_view bytes) const;
  // The whole content of `relative`, or an empty text when it is missing.
  std::string Read(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace texlista::testing

#endif  // TEXLISTA_TESTING_TEMP_DIR_H_
