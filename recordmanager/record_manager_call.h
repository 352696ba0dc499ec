// The record manager: keyed record files shared by the programs of the suite, reached through one
// call. This is the engine's public face; its own documentation is engine.md beside this file.
//
//   status = RecordManagerCall(operation, position_block, data, &data_length, key, key_length,
//                              key_number)
//
// position_block: 128 bytes owned by the caller, written by Open, read by every later operation
// on that open file. data_length: in, the size of `data`; out, the bytes returned. key: in, a key
// value or a path; out, on every read that lands on a record, that record's key in the current
// key, whole (callers of reads provide 255 bytes there). Status 0 is success.
#ifndef TEXLISTA_RECORDMANAGER_RECORD_MANAGER_CALL_H_
#define TEXLISTA_RECORDMANAGER_RECORD_MANAGER_CALL_H_

#include <cstdint>

namespace texlista::recordmanager {

inline constexpr int kPositionBlockSize = 128;

// Operations.
enum Operation : int16_t {
  kOpOpen = 0,
  kOpClose = 1,
  kOpInsert = 2,
  kOpUpdate = 3,
  kOpDelete = 4,
  kOpGetEqual = 5,
  kOpGetNext = 6,
  kOpGetPrevious = 7,
  kOpGetGreater = 8,
  kOpGetGreaterOrEqual = 9,
  kOpGetLess = 10,
  kOpGetLessOrEqual = 11,
  kOpGetFirst = 12,
  kOpGetLast = 13,
  kOpCreate = 14,
  kOpStat = 15,
  kOpBeginTransaction = 19,  // extension for the data utility: see engine.md
  kOpEndTransaction = 20,
  kOpAbortTransaction = 21,
  kOpGetPosition = 22,
  kOpGetDirect = 23,
  kOpUnlock = 27,
  kOpReset = 28,
};

// Added to a get operation (5 to 13, 23): lock the record read, without waiting.
inline constexpr int16_t kLockBias = 200;

// Open modes, passed as the key number of Open.
inline constexpr int8_t kOpenNormal = 0;
inline constexpr int8_t kOpenReadOnly = -2;
inline constexpr int8_t kOpenExclusive = -4;

// Statuses.
enum Status : int16_t {
  kStatusSuccess = 0,
  kStatusInvalidOperation = 1,
  kStatusIoError = 2,
  kStatusFileNotOpen = 3,
  kStatusKeyNotFound = 4,
  kStatusDuplicateKey = 5,
  kStatusInvalidKeyNumber = 6,
  kStatusDifferentKeyNumber = 7,
  kStatusNoCurrentRecord = 8,
  kStatusEndOfFile = 9,
  kStatusFileNotFound = 12,
  kStatusDataBufferTooShort = 22,
  kStatusInvalidPageSize = 24,
  kStatusCreateFailed = 25,
  kStatusInvalidKeyPosition = 27,
  kStatusInvalidRecordLength = 28,
  kStatusInvalidKeyLength = 29,
  kStatusNotARecordFile = 30,
  kStatusNoRecordAtPosition = 43,
  kStatusAccessDenied = 46,
  kStatusWrongOwner = 51,
  kStatusFileExists = 59,
  kStatusRecordLocked = 84,
  kStatusFileInUse = 85,
};

int16_t RecordManagerCall(int16_t operation, void* position_block, void* data_buffer,
                          uint32_t* data_length, void* key_buffer, uint8_t key_length,
                          int8_t key_number);

}  // namespace texlista::recordmanager

#endif  // TEXLISTA_RECORDMANAGER_RECORD_MANAGER_CALL_H_
