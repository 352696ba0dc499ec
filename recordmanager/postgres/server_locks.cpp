#include "recordmanager/postgres/server_locks.h"

#include "recordmanager/record_manager_call.h"

namespace texlista::recordmanager::postgres {
namespace {

int32_t Signed(uint32_t position) { return static_cast<int32_t>(position); }

}  // namespace

int16_t ServerLocks::Open(std::string_view name) {
  Close();
  Result result;
  const int16_t status = session_->Exec(
      "SELECT id FROM texlista_file WHERE name = $1", {Param::Bytes(name)}, &result);
  if (status != kStatusSuccess) return status;
  if (result.rows() == 0) return kStatusFileNotFound;
  file_id_ = result.int4(0, 0);
  return kStatusSuccess;
}

void ServerLocks::Close() {
  if (session_ != nullptr && !session_->broken()) {
    UnlockRecord();
    UnlockGate();
  }
  locked_ = 0;
  gate_ = 0;
  file_id_ = 0;
}

bool ServerLocks::LockGate(bool exclusive) {
  if (session_ == nullptr || file_id_ == 0) return false;
  Result result;
  const int16_t status =
      exclusive ? session_->Exec("SELECT pg_try_advisory_lock($1)",
                                     {Param::Int8(GateKey(file_id_))}, &result)
                : session_->Exec("SELECT pg_try_advisory_lock_shared($1)",
                                     {Param::Int8(GateKey(file_id_))}, &result);
  if (status != kStatusSuccess || result.rows() != 1 || !result.boolean(0, 0)) return false;
  gate_ = exclusive ? 2 : 1;
  return true;
}

void ServerLocks::UnlockGate() {
  if (session_ == nullptr || gate_ == 0) return;
  if (gate_ == 2) {
    session_->Prepared("ungate_x", "SELECT pg_advisory_unlock($1)", {Param::Int8(GateKey(file_id_))});
  } else {
    session_->Prepared("ungate_s", "SELECT pg_advisory_unlock_shared($1)",
                       {Param::Int8(GateKey(file_id_))});
  }
  gate_ = 0;
}

bool ServerLocks::LockRecord(uint32_t position) {
  if (position == locked_) return true;
  if (session_ == nullptr) return false;
  // One round trip: take the new lock and, only when it was granted, drop the earlier one.
  Result result;
  const int16_t status = session_->Prepared(
      "lock_record",
      "SELECT CASE WHEN NOT pg_try_advisory_lock($1, $2) THEN false"
      " WHEN $3 <> 0 THEN pg_advisory_unlock($1, $3) IS NOT NULL ELSE true END",
      {Param::Int4(file_id_), Param::Int4(Signed(position)), Param::Int4(Signed(locked_))}, &result);
  if (status != kStatusSuccess || result.rows() != 1 || !result.boolean(0, 0)) return false;
  locked_ = position;
  return true;
}

void ServerLocks::UnlockRecord() {
  if (session_ == nullptr || locked_ == 0) return;
  session_->Prepared("unlock_record", "SELECT pg_advisory_unlock($1, $2)",
                     {Param::Int4(file_id_), Param::Int4(Signed(locked_))});
  locked_ = 0;
}

bool ServerLocks::LockedElsewhere(uint32_t position) const {
  if (session_ == nullptr || position == locked_) return false;
  // Taking the lock and giving it straight back tells, in one round trip, whether someone else
  // holds it; this block holds no lock on `position`, so nothing of its own is disturbed.
  Result result;
  const int16_t status = session_->Prepared(
      "locked_elsewhere",
      "SELECT CASE WHEN pg_try_advisory_lock($1, $2) THEN NOT pg_advisory_unlock($1, $2)"
      " ELSE true END",
      {Param::Int4(file_id_), Param::Int4(Signed(position))}, &result);
  return status == kStatusSuccess && result.rows() == 1 && result.boolean(0, 0);
}

}  // namespace texlista::recordmanager::postgres
