/*
 * Carries out the record-file commands: create, load, save, stat, check, define and hold. Most
 * commands first turn the file name and owner into a system path and a code page 850 owner through
 * ToTarget. They then open a RecordFile in the mode their work needs and report failure as a
 * util::Status whose reason names the file. Result lines go to io.Out. Load wraps all its inserts
 * in one transaction that is aborted on any failure. Save and define write through ReplacingFile
 * and commit only at the end. Check hands the file name to an engine choice instead of opening it.
 */
#include "tools/recfile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/replacing_file.h"
#include "recordmanager/choice/engine_choice.h"
#include "recordmanager/protocol.h"
#include "session/session_settings.h"
#include "tools/definition_text.h"
#include "tools/progress_bar.h"
#include "tools/recfile_shared.h"
#include "tools/record_file.h"
#include "tools/sequential_file.h"
#include "util/cp850.h"

namespace texlista::tools {
namespace rm = recordmanager;
namespace fs = std::filesystem;

// The owner must survive a round trip through code page 850 unchanged, so any character the code
// page lacks refuses the target. An empty owner passes as it is.
util::Result<Target> ToTarget(const std::string& file, const std::string& owner) {
  auto path = SystemPath(file);
  if (!path.ok()) {
    return util::Status::Failure(path.status().reason());
  }
  std::string system_owner = util::FromUtf8(owner, '\0');
  if (util::ToUtf8(system_owner) != owner) {
    return util::Status::Failure("the owner name has characters outside code page 850");
  }
  return Target{std::move(*path), std::move(system_owner)};
}

// A file in use gets a message of its own. Any other status adds LastReason's text in parentheses,
// but only when that text is not empty.
util::Status OpenFailed(const std::string& file, int16_t status) {
  if (status == rm::kStatusFileInUse) {
    return util::Status::Failure(file + ": held by another user (85); try again when it is free");
  }
  const std::string reason = LastReason();
  return util::Status::Failure(file + ": cannot open: " + StatusText(status) +
                               (reason.empty() ? "" : " (" + reason + ")"));
}

std::string ErrnoText() { return std::strerror(errno); }

// The reason is passed through ToUtf8 before it goes into the message.
util::Status CannotWrite(const std::string& file, const util::Status& why) {
  return util::Status::Failure(file + ": cannot write: " + util::ToUtf8(why.reason()));
}

// ---- create ----

namespace {

// A definition file: the file specification's length, 2 bytes little-endian, then the file specification.
// Bytes after it are ignored, as the program ignores them when it creates a missing file.
util::Result<std::string> ReadDefinition(const std::string& definition) {
  std::ifstream in(definition, std::ios::binary);
  if (!in) {
    return util::Status::Failure(definition + ": cannot read: " + ErrnoText());
  }
  unsigned char header[2] = {};
  if (!in.read(reinterpret_cast<char*>(header), 2)) {
    return util::Status::Failure(definition + ": not a definition file: shorter than its 2-byte length");
  }
  // The length is little-endian: header bytes 0x2A 0x01 give 42 + 256 = 298 bytes of
  // specification. The range is 0 to 65535; a length of 0 yields an empty specification, which is
  // left for Create to judge.
  const std::size_t length = header[0] | header[1] << 8;
  std::string specification(length, '\0');
  in.read(specification.data(), static_cast<std::streamsize>(length));
  // A file that ends early leaves gcount below the announced length, and the message gives both
  // counts.
  if (static_cast<std::size_t>(in.gcount()) != length) {
    return util::Status::Failure(definition + ": cut short: announces " + std::to_string(length) +
                 " bytes of specification, holds " + std::to_string(in.gcount()));
  }
  return specification;
}

// The file has just been created without an owner, so it is opened exclusively with an empty
// owner. The name is passed with a terminating NUL that is counted in its length. The status of
// the set call wins; when the set call succeeds, a failed close alone still fails the whole step.
int16_t SetOwner(const std::string& system_path, std::string owner) {
  RecordFile file;
  int16_t status = file.Open(system_path, rm::kOpenExclusive, "");
  if (status != rm::kStatusSuccess) return status;
  owner += '\0';
  auto length = static_cast<uint32_t>(owner.size());
  char key[256] = {};
  status = file.Call(rm::kOpSetOwner, owner.data(), &length, key, 0, 0);
  const int16_t closed = file.Close();
  return status != rm::kStatusSuccess ? status : closed;
}

}  // namespace

util::Status CreateCommand(const std::string& file, const std::string& definition,
                  const std::string& owner, RecfileIo& io) {
  // The owner is checked before the definition is read or anything is created, so a bad owner
  // leaves no file behind.
  auto target = ToTarget(file, owner);
  if (!target.ok()) return target.status();
  // The program gives the owner name of its installation's settings, which holds four characters
  // or none: a file given any other owner could never be opened by it.
  if (!target->Owner.empty() && !session::IsOwnerName(target->Owner)) {
    return util::Status::Failure("the owner name must be four characters, none of them a control character "
                    "or \";\" (" + file + " was not created)");
  }
  auto specification = ReadDefinition(definition);
  if (!specification.ok()) return specification.status();
  // An existing file comes back as kStatusFileExists and is reported apart from the other
  // failures, which all name the definition used.
  const int16_t status = RecordFile::Create(target->Path, *specification);
  if (status == rm::kStatusFileExists) {
    return util::Status::Failure(file + ": exists already; it was left as it is");
  }
  if (status != rm::kStatusSuccess) {
    return util::Status::Failure(file + ": cannot create from " + definition + ": " + StatusText(status));
  }
  if (!target->Owner.empty()) {
    const int16_t owner_status = SetOwner(target->Path, target->Owner);
    if (owner_status != rm::kStatusSuccess) {
      // A file without the owner asked for would be open to anyone while the caller believes it
      // protected; the file is new and empty, so nothing is lost by taking it away again.
      std::error_code ignored;
      fs::remove(file, ignored);
      return util::Status::Failure(file + ": not created: setting its owner failed: " +
                          StatusText(owner_status));
    }
  }
  io.Out << "created " << EngineName(file) << '\n';
  return util::Status::Ok();
}

// ---- load ----

namespace {

// Inserts every record of `reader` into `file`. The caller owns the transaction. A failure names
// the record ("record 7: ...").
util::Status InsertAll(RecordFile& file, SequentialReader& reader, std::size_t record_length,
                       ProgressBar& progress, uint64_t* loaded) {
  // Here number counts the records read, starting from 1. *loaded holds the last one inserted, so
  // when record 7 fails, *loaded is 6. A clean end, where Next returns false, ends the loop with
  // success.
  std::string record;
  char key[256] = {};
  for (uint64_t number = 1;; ++number) {
    const std::string which = "record " + std::to_string(number) + ": ";
    const util::Result<bool> next = reader.Next(&record);
    if (!next.ok()) return next.status().Prefixed(which);
    if (!*next) return util::Status::Ok();
    if (record.size() != record_length) {
      // Blank padding would be a guess: blanks are wrong in binary and packed fields.
      return util::Status::Failure(which + "its length, " + std::to_string(record.size()) +
                                   ", is not the record length, " + std::to_string(record_length));
    }
    auto length = static_cast<uint32_t>(record.size());
    // The key buffer is handed over for every insert but is never read afterwards.
    const int16_t status = file.Call(rm::kOpInsert, record.data(), &length, key, 0, 0);
    if (status == rm::kStatusDuplicateKey) {
      return util::Status::Failure(which + "its key duplicates that of a record in the file or "
                                           "earlier in the input, in a key without duplicates");
    }
    if (status != rm::kStatusSuccess) return util::Status::Failure(which + "insert: " + StatusText(status));
    *loaded = number;
    progress.Update(reader.offset(), number);
  }
}

}  // namespace

// Begin, end and abort carry no record: an empty one-byte buffer with length 0 and a zeroed key
// buffer fill out Call's arguments.
int16_t Transaction(RecordFile& file, int16_t operation) {
  char data = 0;
  uint32_t length = 0;
  char key[256] = {};
  return file.Call(operation, &data, &length, key, 0, 0);
}

util::Status LoadCommand(const std::string& file, const std::string& input, const std::string& owner,
                LoadMode mode, RecfileIo& io) {
  auto target = ToTarget(file, owner);
  if (!target.ok()) return target.status();
  // The 64 KiB buffer is installed before open. It is declared before `in`, so it outlives the
  // stream that uses it.
  std::vector<char> buffer(1 << 16);
  std::ifstream in;
  in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  in.open(input, std::ios::binary);
  if (!in) return util::Status::Failure(input + ": cannot read: " + ErrnoText());
  std::error_code size_error;
  // When the size cannot be read, the total becomes 0: the bar then shows only the count, and the
  // end-of-input check below is skipped.
  const uint64_t input_size = fs::file_size(input, size_error);

  RecordFile records;
  // The suite's programs add records while operators work, so a load need not wait for every
  // workstation to close: the transaction alone keeps its records out of sight until all are in.
  const int8_t open_mode = mode == LoadMode::kExclusive ? rm::kOpenExclusive : rm::kOpenNormal;
  int16_t status = records.Open(target->Path, open_mode, target->Owner);
  if (status != rm::kStatusSuccess) return OpenFailed(file, status);
  rm::FileSpecification file_spec;
  status = records.Stat(&file_spec);
  if (status != rm::kStatusSuccess) return util::Status::Failure(file + ": stat: " + StatusText(status));
  status = Transaction(records, rm::kOpBeginTransaction);
  if (status != rm::kStatusSuccess) {
    return util::Status::Failure(file + ": cannot begin the load: " + StatusText(status));
  }

  // The bar goes to io.Err, so io.Out holds only the result lines.
  ProgressBar progress(io.Err, io.Progress, io.Now, size_error ? 0 : input_size);
  SequentialReader reader(in, file_spec.RecordLength);
  uint64_t loaded = 0;
  util::Status failure = InsertAll(records, reader, file_spec.RecordLength, progress, &loaded);
  // Example: a 10000-byte input with records of 100 bytes where the reader stops at byte 6400
  // leaves loaded at 64. The message is then "record 65: reading stopped at byte 6400 of 10000".
  if (failure.ok() && !size_error && reader.offset() != input_size) {
    // The reader sees a read error as the end of the input; the size tells the two apart.
    failure = util::Status::Failure("record " + std::to_string(loaded + 1) +
                                    ": reading stopped at byte " + std::to_string(reader.offset()) +
                                    " of " + std::to_string(input_size));
  }
  // Finish runs before any message is returned, so the bar's line is ended first.
  progress.Finish(reader.offset(), loaded);
  if (!failure.ok()) {
    // Any failure aborts the transaction. The message says whether the abort undid the load or
    // whether the file needs checking.
    status = Transaction(records, rm::kOpAbortTransaction);
    const std::string outcome =
        status == rm::kStatusSuccess
            ? "; nothing was loaded"
            : "; undoing the load failed too: " + StatusText(status) + "; run recfile check";
    return util::Status::Failure(input + ": " + failure.reason() + outcome);
  }
  status = Transaction(records, rm::kOpEndTransaction);
  if (status != rm::kStatusSuccess) {
    return util::Status::Failure(file + ": the load could not be completed: " + StatusText(status) +
                        "; nothing was loaded");
  }
  // The count is printed before Close, so a failed close is reported as coming after a completed
  // load.
  io.Out << "loaded " << loaded << " records into " << EngineName(file) << '\n';
  status = records.Close();
  if (status != rm::kStatusSuccess) {
    return util::Status::Failure(file + ": the records were loaded, but closing failed: " + StatusText(status));
  }
  return util::Status::Ok();
}

// ---- save ----

// Opens FILE read-only and reads its file specification.
util::Status OpenForReading(const std::string& file, const std::string& owner,
                   RecordFile& records, rm::FileSpecification& file_spec) {
  // Read-only is the mode used by save and stat. The failure messages are the same ones that load
  // uses.
  auto target = ToTarget(file, owner);
  if (!target.ok()) return target.status();
  int16_t status = records.Open(target->Path, rm::kOpenReadOnly, target->Owner);
  if (status != rm::kStatusSuccess) return OpenFailed(file, status);
  status = records.Stat(&file_spec);
  if (status != rm::kStatusSuccess) return util::Status::Failure(file + ": stat: " + StatusText(status));
  return util::Status::Ok();
}

util::Status SaveCommand(const std::string& file, const std::string& output, int key,
                const std::string& owner, RecfileIo& io) {
  RecordFile records;
  rm::FileSpecification file_spec;
  if (util::Status opened = OpenForReading(file, owner, records, file_spec); !opened.ok()) {
    return opened;
  }
  // The key must be one of the file's keys; a file with three keys gives "its keys are 0 to 2".
  if (key < 0 || static_cast<std::size_t>(key) >= file_spec.Keys.size()) {
    return util::Status::Failure(file + ": has no key " + std::to_string(key) + " (its keys are 0 to " +
                        std::to_string(file_spec.Keys.size() - 1) + ")");
  }

  std::error_code same_error;
  // An error from fs::equivalent, such as an output that does not exist yet, leaves the result
  // false, and the save goes on.
  if (fs::equivalent(file, output, same_error)) {
    return util::Status::Failure(output + ": is the record file itself; saving over it would destroy it");
  }
  // A failed save never leaves a half file where a good one was.
  auto out = platform::ReplacingFile::Start(output);
  if (!out.ok()) return CannotWrite(output, out.status());
  std::string record(file_spec.RecordLength, '\0');
  std::string line;
  util::Status written;
  char key_buffer[256] = {};
  uint64_t saved = 0;
  int16_t operation = rm::kOpGetFirst;
  int16_t status = rm::kStatusSuccess;
  // The first pass reads with GetFirst and later passes with GetNext. saved grows only after a
  // record has been written, so at the break it equals the number of records written.
  for (;; operation = rm::kOpGetNext, ++saved) {
    // length is reset on every pass because the call replaces it with the record's own length, and
    // that length cuts record before formatting.
    auto length = static_cast<uint32_t>(record.size());
    status = records.Call(operation, record.data(), &length, key_buffer, 0,
                          static_cast<int8_t>(key));
    if (status != rm::kStatusSuccess) break;
    line.clear();
    AppendSequentialRecord(&line, std::string_view(record).substr(0, length));
    written = out->Write(line);
    if (!written.ok()) return CannotWrite(output, written);
  }
  // Only end-of-file is a normal end. Any other status returns before Commit, so the output file
  // is not replaced.
  if (status != rm::kStatusEndOfFile) {
    return util::Status::Failure(file + ": reading record " + std::to_string(saved + 1) + ": " +
                        StatusText(status) + "; " + output + " was not written");
  }
  // A damaged index ends the walk early without an error: the count the file keeps tells. A
  // count that moved meanwhile is the program writing beside us, not damage.
  rm::FileSpecification after;
  // If the second Stat fails, or the count moved, the short walk is accepted as it is.
  if (saved != file_spec.Records && records.Stat(&after) == rm::kStatusSuccess &&
      after.Records == file_spec.Records) {
    return util::Status::Failure(file + ": damaged: key " + std::to_string(key) + " reaches " +
                        std::to_string(saved) + " of its " + std::to_string(file_spec.Records) +
                        " records; " + output + " was not written");
  }
  // The record file is closed before the output is committed. Its close status is not checked.
  records.Close();
  written = out->Commit();
  if (!written.ok()) return CannotWrite(output, written);
  io.Out << "saved " << saved << " records of " << EngineName(file) << " to " << output << '\n';
  return util::Status::Ok();
}

// ---- stat ----

namespace {

// The flags by name; "another segment follows" is shown by the layout, not named.
std::string FlagNames(uint16_t flags) {
  // The next-in-key bit is removed first. Known bits are then named in kSegmentFlagNames order,
  // and any bits left over are shown in hex. For example, a lone unnamed bit 0x0400 prints
  // "0x0400", and no flags at all print "none".
  std::string names;
  uint16_t rest = flags & ~rm::kSegmentNextInKey;
  for (const auto& [bit, name] : rm::kSegmentFlagNames) {
    if ((rest & bit) == 0) continue;
    names += names.empty() ? "" : ", ";
    names += name;
    rest &= ~bit;
  }
  if (rest != 0) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", rest);
    names += names.empty() ? "" : ", ";
    names += hex;
  }
  return names.empty() ? "none" : names;
}

void PrintSpec(std::ostream& out, const rm::FileSpecification& file_spec) {
  out << "record length: " << file_spec.RecordLength << '\n'
      << "page size: " << file_spec.PageSize << '\n'
      << "records: " << file_spec.Records << '\n';
  for (std::size_t k = 0; k < file_spec.Keys.size(); ++k) {
    const auto& segments = file_spec.Keys[k].Segments;
    // The unique-value count printed for a key is the one held by its first segment.
    out << "key " << k << ": " << file_spec.Keys[k].Length << " bytes, " << segments.size()
        << (segments.size() == 1 ? " segment, " : " segments, ") << segments.front().UniqueValues
        << " unique values\n";
    for (const auto& segment : segments) {
      out << "  position " << segment.Position << ", length " << segment.Length
          << ", flags: " << FlagNames(segment.Flags) << '\n';
    }
  }
  if (file_spec.HasAlternate) {
    std::string name = file_spec.CollatingName;
    // Trailing blanks and NULs are cut. A name made only of those gives npos, npos + 1 wraps to 0,
    // the whole name is erased, and nothing is printed.
    name.erase(name.find_last_not_of(std::string(" \0", 2)) + 1);
    if (!name.empty()) out << "alternate collating sequence: " << util::ToUtf8(name) << '\n';
  }
}

}  // namespace

util::Status StatCommand(const std::string& file, const std::string& owner, RecfileIo& io) {
  RecordFile records;
  rm::FileSpecification file_spec;
  if (util::Status opened = OpenForReading(file, owner, records, file_spec); !opened.ok()) {
    return opened;
  }
  io.Out << "file: " << EngineName(file) << '\n';
  PrintSpec(io.Out, file_spec);
  return util::Status::Ok();
}

// ---- check ----

util::Status CheckCommand(const std::string& file, RecfileIo& io) {
  std::string report;
  // A file under the root of an installation that names a record server is checked there.
  const platform::ProcessEnvironment environment;
  // The engine choice is built from the process environment and the KIVROOT directory. Verify both
  // fills the report and returns the status.
  const rm::choice::EngineChoice choice(environment,
                                        session::CompleteDirectory(environment.Get("KIVROOT")));
  const rm::ReasonedStatus checked = choice.Verify(file, &report);
  // A report is a verdict on the file: it says which file, as the engine names it.
  if (!report.empty()) io.Out << "file: " << choice.Describe(file) << '\n' << report;
  // A report that does not end in a newline gets one, so the failure line that follows starts on a
  // line of its own.
  if (!report.empty() && report.back() != '\n') io.Out << '\n';
  io.Out << std::flush;
  // A status of success is the only outcome that returns Ok. An I/O error with a report, or with
  // no reason given, is called damage; any other status is reported by its text.
  switch (checked.Code) {
    case rm::kStatusSuccess:
      return util::Status::Ok();
    case rm::kStatusIoError:
      // Without a finding, a record server that went away is no verdict on the file.
      if (report.empty() && !checked.Reason.empty()) {
        return util::Status::Failure(file + ": cannot check it: " + checked.Reason);
      }
      return util::Status::Failure(file + (report.empty() ? ": damaged" : ": damaged (see the report above)"));
    case rm::kStatusFileInUse:
      return util::Status::Failure(file + ": held by another user (85); cannot check it now");
    default:
      // A record server that refuses or cannot be reached says why.
      return util::Status::Failure(file + ": " + StatusText(checked.Code) +
                                   (checked.Reason.empty() ? "" : " (" + checked.Reason + ")"));
  }
}

// ---- define ----

util::Status DefineCommand(const std::string& output, const std::string& input, RecfileIo& io) {
  std::ifstream in(input, std::ios::binary);
  if (!in) return util::Status::Failure(input + ": cannot read: " + ErrnoText());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end sets failbit and eofbit but is normal, so only badbit counts here as a read
  // error.
  if (in.bad()) return util::Status::Failure(input + ": cannot read: " + ErrnoText());
  auto specification = SpecificationFromText(text);
  // Mistakes in the text come back with the input's name in front of the line and its fault.
  if (!specification.ok()) return specification.status().Prefixed(input + ": ");
  auto out = platform::ReplacingFile::Start(output);
  if (!out.ok()) return CannotWrite(output, out.status());
  // Commit runs only after a successful write, so a failed write leaves any earlier definition
  // file in place.
  util::Status written = out->Write(DefinitionFileBytes(*specification));
  if (written.ok()) written = out->Commit();
  if (!written.ok()) return CannotWrite(output, written);
  io.Out << "defined " << output << " from " << input << '\n';
  return util::Status::Ok();
}

// ---- hold ----

util::Status HoldCommand(const std::string& file, int seconds, const std::string& owner, RecfileIo& io) {
  auto target = ToTarget(file, owner);
  if (!target.ok()) return target.status();
  RecordFile records;
  // An exclusive open keeps other users out for the whole wait. A file already held returns the
  // in-use message.
  const int16_t status = records.Open(target->Path, rm::kOpenExclusive, target->Owner);
  if (status != rm::kStatusSuccess) return OpenFailed(file, status);
  // std::endl flushes, so the holding line is visible before the sleep starts, and the released
  // line is visible as soon as the file is closed.
  io.Out << "holding " << EngineName(file) << " for " << seconds << (seconds == 1 ? " second" : " seconds")
         << std::endl;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  records.Close();
  io.Out << "released " << EngineName(file) << std::endl;
  return util::Status::Ok();
}

}  // namespace texlista::tools
