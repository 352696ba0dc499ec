// Takes apart the escape sequences a terminal sends, by their grammar only; what a sequence
// means is input_decoder.cpp's business.
//
// The grammar (ECMA-48, with the private forms terminals use):
//   CSI   ESC [ P... I... F     P parameter bytes 0x30-0x3F: digits, ';' between parameters,
//                               ':' between the sub-parameters of one parameter, and one of
//                               '<' '=' '>' '?' first as a private marker;
//                               I intermediate bytes 0x20-0x2F; F the final byte 0x40-0x7E
//   SS3   ESC O P... F          the same shape (rxvt's ESC O a..d included)
// and three forms that break it, known by what comes first:
//   ESC [ [ F                   the Linux console's F1-F5 (F = A..E)
//   ESC [ M b x y               the old mouse report: three raw bytes of 0x20 or more follow;
//                               with a lower byte among them ESC [ M is complete alone
//   ESC [ n $                   rxvt's Shift form: '$' ends the sequence when no private marker
//                               was given (the DECRPM replies that use '$' as an intermediate
//                               always carry '?')
// A byte below 0x20 or above 0x7E inside a sequence breaks it: the sequence is dropped and the
// byte starts whatever comes next.
#ifndef TEXLISTA_TERMINAL_CONTROL_SEQUENCE_H_
#define TEXLISTA_TERMINAL_CONTROL_SEQUENCE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace texlista::terminal {

struct ControlSequence {
  static constexpr int kMaxParameters = 8;
  static constexpr int kMaxSubParameters = 4;
  // Values beyond this are held at it: no key, button or position comes near.
  static constexpr uint32_t kMaxValue = 0x10FFFF;

  char Introducer = 0;    // '[' or 'O'
  char Marker = 0;        // the private marker, or 0
  char Intermediate = 0;  // the last intermediate byte, or 0
  char Final = 0;
  bool LinuxFunction = false;  // ESC [ [ F
  bool Malformed = false;      // complete, but against the grammar: to be dropped
  int Count = 0;               // parameters given (an empty one counts)
  uint32_t Values[kMaxParameters][kMaxSubParameters] = {};
  std::string_view MouseBytes;  // the three raw bytes of ESC [ M

  // Sub-parameter `sub` of parameter `index`; 0 when absent or empty.
  uint32_t Value(int index, int sub = 0) const {
    return index < Count && index < kMaxParameters ? Values[index][sub] : 0;
  }
};

enum class ScanOutcome { kComplete, kIncomplete, kBroken };

struct ScanResult {
  ScanOutcome Outcome;
  // kComplete: the bytes the sequence takes; kBroken: the bytes to drop (the sequence up to the
  // byte that broke it).
  std::size_t Length;
};

// Scans the CSI or SS3 sequence at the start of `bytes` (ESC [ or ESC O, at least two bytes).
ScanResult ScanControlSequence(std::string_view bytes, ControlSequence* out);

}  // namespace texlista::terminal

#endif  // TEXLISTA_TERMINAL_CONTROL_SEQUENCE_H_
