// recfile: the data utility for the people who install and feed the system. It writes definition
// files from their readable form, creates record files from their definitions, loads and saves
// records in the sequential format (tools/sequential_file.h), shows a file's specification,
// checks a file, and holds a file to show how the programs wait for a file in use.
//
// Every command reaches the record files only through RecordManagerCall (and the engine's
// VerifyRecordFile for `check`), so it sees and leaves them exactly as the programs do. Each
// command is a function over its arguments and two streams, so tests run them in-process; the
// executable (recfile_main.cpp) only wires them to the process.
//
// File names on the command line are host paths in UTF-8; the record manager receives them in
// code page 850, and a name that code page 850 cannot spell is refused. What a command tells of
// the file it acted on names it as the engine does: "server:DADES/TEXTOS.DAT" for a record
// server's file (reached by any spelling of its path under the root), else the path as given.
//
// Exit codes: 0 done (for `check`: the file is sound), 1 the command failed (one line on the
// error stream says why), 2 the command line is wrong.
#ifndef TEXLISTA_TOOLS_RECFILE_H_
#define TEXLISTA_TOOLS_RECFILE_H_

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "util/status.h"

namespace texlista::tools {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct RecfileIo {
  std::ostream& Out;
  std::ostream& Err;
  // Draw a progress bar on `Err` during a load; the executable sets it when stderr is a terminal.
  bool Progress = false;
  // Monotonic time, for limiting how often the bar is redrawn.
  std::function<std::chrono::steady_clock::time_point()> Now = std::chrono::steady_clock::now;
};

// Runs one command line, without the program's name: `create FILE DEFINITION [--owner NAME]`,
// `load FILE INPUT [--exclusive] [--owner NAME]`, `save FILE OUTPUT [--key N] [--owner NAME]`,
// `copy SOURCE DESTINATION [--owner NAME]`, `stat FILE [--owner NAME]`, `check FILE`, `hold FILE --seconds S [--owner NAME]`,
// `define OUTPUT.xdf INPUT.def`.
int RunRecfile(const std::vector<std::string>& args, RecfileIo& io);

// The commands, with their arguments already parsed. `owner` is the owner name given to Open
// (UTF-8; empty for none). Each writes what it did on `io.Out` and returns why it failed, in the
// host's text and naming the file; RunRecfile prints that on `io.Err`, the one place a failure
// is told.

// Creates FILE from a definition file (2-byte little-endian length, then the file specification).
// Never replaces an existing file. A non-empty `owner` becomes the file's owner name: from then
// on every Open must give it. When that name cannot be set, the new file is removed again.
util::Status CreateCommand(const std::string& file, const std::string& definition,
                  const std::string& owner, RecfileIo& io);

// How `load` opens its file: beside the programs that have it open (they see the records only once
// all of them are in), or holding it alone, which fails with 85 while anyone has it open.
enum class LoadMode { kShared, kExclusive };

// Adds the records of a sequential file to FILE, all or none: the records go in as one
// transaction, so a bad record, a duplicate key, a failure or a killed process leaves FILE as it
// was, and the programs that have it open see none of them until all are in. Every record must be
// exactly the file's record length.
util::Status LoadCommand(const std::string& file, const std::string& input, const std::string& owner,
                LoadMode mode, RecfileIo& io);

// Writes every record of FILE to OUTPUT in the order of key `key`. OUTPUT is replaced only once
// the whole file has been written.
util::Status SaveCommand(const std::string& file, const std::string& output, int key,
                const std::string& owner, RecfileIo& io);

// Copies the record file SOURCE to the new file DESTINATION, all or nothing, where either may be a
// local path or `server:NAME`, the file NAME (relative to the installation's root, e.g.
// server:DADES/Textos.dat) on the installation's record server (TEXLISTA_RECORD_SERVER, else Servidor
// in [Dades] of Orvo.ini under KIVROOT). DESTINATION gets SOURCE's specification and its records
// in the order of key 0; it is written under a temporary name and takes its own only when
// complete, so a failure or a killed process never leaves it behind. An existing DESTINATION is
// refused and left as it is. `owner` opens SOURCE and becomes DESTINATION's owner name.
util::Status CopyCommand(const std::string& source, const std::string& destination,
                const std::string& owner, RecfileIo& io);

// Prints the file's name, the record length, the number of records and the keys with their
// segments.
util::Status StatCommand(const std::string& file, const std::string& owner, RecfileIo& io);

// Prints the engine's check report, under the file's name; fails unless the file is sound.
util::Status CheckCommand(const std::string& file, RecfileIo& io);

// Writes the definition file OUTPUT (2-byte length, then the file specification) from the readable
// definition INPUT (tools/definition_text.h). OUTPUT is replaced only once it is complete.
util::Status DefineCommand(const std::string& output, const std::string& input, RecfileIo& io);

// Opens FILE exclusively, says so on `out`, waits `seconds`, and closes it.
util::Status HoldCommand(const std::string& file, int seconds, const std::string& owner, RecfileIo& io);

}  // namespace texlista::tools

#endif  // TEXLISTA_TOOLS_RECFILE_H_
