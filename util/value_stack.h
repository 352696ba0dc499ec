// ValueStack: the process's last-in, first-out stack of texts, on which an operation keeps what
// it must put back afterwards (a field number and a pick-list number around a pick, a cursor
// position, a file position). The dialogue, the pick lists and the criteria share one, built by
// start-up and handed down; a test builds its own.
//
// The whole stack is one byte text, each entry its bytes followed by its length:
//
//   | bytes  | holds                                   |
//   |--------|-----------------------------------------|
//   | n      | the entry's text                        |
//   | 2      | n as a 16-bit little-endian number      |
//
// so the top entry is read from the end. Numbers are pushed as texts of their 2 or 4
// little-endian bytes. A stack built from bytes that do not follow this layout is never read
// outside: an entry whose length says more than the bytes below it holds gives what is there.
//
// One thread; not shared between threads.
#ifndef TEXLISTA_UTIL_VALUE_STACK_H_
#define TEXLISTA_UTIL_VALUE_STACK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace texlista::util {

class ValueStack {
 public:
  // The longest text an entry can hold; a longer one is pushed cut to this length, since its
  // length would not fit the entry's 16 bits.
  static constexpr std::size_t kMaxEntryLength = 0xFFFF;

  ValueStack() = default;
  // A stack holding `bytes` as they are (a saved stack, or a damaged one in a test).
  explicit ValueStack(std::string bytes) : bytes_(std::move(bytes)) {}

  void PushValue(std::string_view text);
  // The top entry, taken off. An empty stack gives an empty text and stays empty; a stack of a
  // single byte gives an empty text and is left empty.
  std::string PopValue();

  void PushNumber16(int16_t number);
  void PushNumber32(int32_t number);
  // The top entry read as a little-endian number; bytes it lacks count as 0, bytes beyond the
  // number's size are ignored.
  int16_t PopNumber16();
  int32_t PopNumber32();

  bool Empty() const { return bytes_.empty(); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace texlista::util

#endif  // TEXLISTA_UTIL_VALUE_STACK_H_
