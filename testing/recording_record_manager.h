// A record manager for tests: it writes down every call exactly as the record layer made it and
// answers from a script, so a test can check the sequence of operations, the buffers and the
// statuses without any record file.
//
// Replies are chosen per operation number (lock bias included): the next one queued for that
// operation, else the operation's default, else status 0 with nothing returned. Header-only, so
// the testing library needs no link to the record layer.
#ifndef TEXLISTA_TESTING_RECORDING_RECORD_MANAGER_H_
#define TEXLISTA_TESTING_RECORDING_RECORD_MANAGER_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recordmanager/protocol.h"
#include "recordmanager/record_manager.h"

namespace texlista::testing {

struct RecordCall {
  int16_t Operation = 0;
  std::string PositionBlock;  // the 128 bytes as they were at the call
  std::string Data;           // the data buffer's first DataLength bytes, as passed in
  uint32_t DataLength = 0;    // as passed in
  std::string Key;            // the key buffer's first KeyLength bytes, as passed in
  uint8_t KeyLength = 0;
  int8_t KeyNumber = 0;
};

struct RecordReply {
  int16_t Status = 0;
  // Written to the data buffer, cut to the length passed in; the returned length is what was
  // written. Without one, the buffer and its length are left as they came.
  std::optional<std::string> Data;
  // Written to the start of the key buffer (at most 255 bytes).
  std::optional<std::string> Key;
};

class RecordingRecordManager final : public recordmanager::RecordManager {
 public:
  void Queue(int16_t operation, RecordReply reply) { queued_[operation].push_back(std::move(reply)); }
  void SetDefault(int16_t operation, RecordReply reply) { defaults_[operation] = std::move(reply); }
  // Called with every call as it comes in, before it is answered (to look at the screen then).
  void OnCall(std::function<void(const RecordCall&)> observer) { observer_ = std::move(observer); }

  int16_t Call(int16_t operation, void* position_block, void* data_buffer, uint32_t* data_length,
               void* key_buffer, uint8_t key_length, int8_t key_number) override {
    const char* block = static_cast<const char*>(position_block);
    const char* data = static_cast<const char*>(data_buffer);
    const char* key = static_cast<const char*>(key_buffer);
    calls_.push_back({operation, std::string(block, recordmanager::kPositionBlockSize),
                      std::string(data, *data_length), *data_length,
                      std::string(key, key_length), key_length, key_number});
    if (observer_) observer_(calls_.back());
    const RecordReply reply = NextReply(operation);
    if (reply.Data) {
      const std::size_t n = std::min<std::size_t>(reply.Data->size(), *data_length);
      std::memcpy(data_buffer, reply.Data->data(), n);
      *data_length = static_cast<uint32_t>(n);
    }
    if (reply.Key) {
      std::memcpy(key_buffer, reply.Key->data(), std::min<std::size_t>(reply.Key->size(), 255));
    }
    return reply.Status;
  }

  const std::vector<RecordCall>& Calls() const { return calls_; }
  std::vector<int16_t> Operations() const {
    std::vector<int16_t> operations;
    for (const RecordCall& call : calls_) operations.push_back(call.Operation);
    return operations;
  }
  void ClearCalls() { calls_.clear(); }

  // What LastError says from now on (a record server's reason).
  void SetLastError(std::string text) { last_error_ = std::move(text); }
  std::string LastError() const override { return last_error_; }

 private:
  RecordReply NextReply(int16_t operation) {
    auto queued = queued_.find(operation);
    if (queued != queued_.end() && !queued->second.empty()) {
      RecordReply reply = std::move(queued->second.front());
      queued->second.pop_front();
      return reply;
    }
    auto fallback = defaults_.find(operation);
    return fallback != defaults_.end() ? fallback->second : RecordReply{};
  }

  std::map<int16_t, std::deque<RecordReply>> queued_;
  std::map<int16_t, RecordReply> defaults_;
  std::vector<RecordCall> calls_;
  std::function<void(const RecordCall&)> observer_;
  std::string last_error_;
};

// One segment of a key in a file specification.
struct KeySegmentLayout {
  uint16_t Position = 1;  // from 1
  uint16_t Length = 1;
  uint16_t Flags = 0;     // the "another segment follows" flag is set by FileSpecificationBytes
};

// The bytes of a file specification, as Create takes it and Stat returns it: a page size of
// 1024, the keys' segments in order and, when given, an alternate collating table (256 bytes).
inline std::string FileSpecificationBytes(uint16_t record_length,
                                          const std::vector<std::vector<KeySegmentLayout>>& keys,
                                          std::string_view collating_table = {}) {
  std::vector<std::vector<recordmanager::Segment>> segments;
  for (const auto& key : keys) {
    segments.emplace_back();
    for (const KeySegmentLayout& s : key) segments.back().push_back({s.Position, s.Length, s.Flags, 0});
  }
  return recordmanager::EncodeSpecification(
      recordmanager::MakeSpecification(record_length, segments, 1024, collating_table));
}

}  // namespace texlista::testing

#endif  // TEXLISTA_TESTING_RECORDING_RECORD_MANAGER_H_
