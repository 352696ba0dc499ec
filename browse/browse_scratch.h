// Browse.tmp: the rows of an open pick list, kept in fetch order so that moving back, paging and
// scrolling sideways never read the record file again.
//
// The file lives in the temporary folder (TmpDir + "Browse.tmp") while a list is open and is
// removed when it closes. It is a chain of entries, appended in the order the rows are first
// fetched; a position is the 1-based byte position of an entry in the file. Numbers are little
// endian:
//
//   | bytes of an entry | holds                                                            |
//   |-------------------|------------------------------------------------------------------|
//   | 0-3               | 32-bit: position of the previous entry; 0 for the first entry    |
//   | 4-7               | 32-bit: physical position of the row's record in the record file |
//   |                   | (its Get Position); 0 when none could be had                     |
//   | 8-9               | 16-bit: length n of the row text                                 |
//   | 10 .. 9+n         | the row text, code page 850, trailing blanks removed             |
//
// A list over no record file (file number 0) takes its rows from a Browse.tmp that another
// program prepared in this layout; such a file is only read, then removed like any other.
//
// The file is the shared copy; the entries are mirrored in memory and read from there, so a read
// costs no system call and a list goes on in memory alone when the file cannot be written. The
// descriptor stays open for the life of the list; each entry is written with one pwrite.
//
// A process that ends without unwinding (a signal, std::exit) while a list is open would leave
// the file behind for the next program of the session; RemoveOpenBrowseFileNow() removes it, and
// start-up has the terminal's ending-signal and exit hooks call it.
//
// One per open list (a nested list has its own, opened after the outer one was removed). Not
// copyable. One thread.
#ifndef TEXLISTA_BROWSE_BROWSE_SCRATCH_H_
#define TEXLISTA_BROWSE_BROWSE_SCRATCH_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace texlista::browse {

inline constexpr std::string_view kBrowseFile = "Browse.tmp";
inline constexpr int64_t kEntryHeadSize = 10;

struct BrowseEntry {
  uint32_t Previous = 0;
  uint32_t RecordPosition = 0;
  std::string Text;
};

// Removes the file of the list open now, if there is one. Async-signal-safe (it reads only plain
// static storage prepared when the list opened); may run more than once.
void RemoveOpenBrowseFileNow();

class BrowseScratch {
 public:
  // `system_path`: where the file lives (TmpDir + kBrowseFile).
  explicit BrowseScratch(std::string system_path) : path_(std::move(system_path)) {}
  ~BrowseScratch() { Remove(); }
  BrowseScratch(const BrowseScratch&) = delete;
  BrowseScratch& operator=(const BrowseScratch&) = delete;

  // Empties the file (creating it) for a list over a record file.
  void Create();
  // Takes the entries of a file another program prepared; a missing file holds none.
  void OpenPrepared();
  // Closes and deletes the file; the entries in memory are kept until the object dies.
  void Remove();

  // The entry at `position`; false when none starts there (at or past the end, or cut short).
  bool Read(int64_t position, BrowseEntry& entry) const;
  // Appends an entry (its text cut to 65535 bytes); returns the position where it starts.
  int64_t Append(const BrowseEntry& entry);
  // The position just after the last entry: 1 for an empty file.
  int64_t End() const { return static_cast<int64_t>(bytes_.size()) + 1; }

 private:
  // Notes the file as this list's for RemoveOpenBrowseFileNow(), or forgets it.
  void NoteOpenFile();
  void ForgetOpenFile();

  std::string path_;
  std::string bytes_;  // the file's content
  int fd_ = -1;
  bool open_ = false;  // the file exists on disk as this list's and is to be removed
};

}  // namespace texlista::browse

#endif  // TEXLISTA_BROWSE_BROWSE_SCRATCH_H_
