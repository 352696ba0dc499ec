#include "recordmanager/postgres/server_locks.h"

namespace texlista::recordmanager::postgres {
namespace {

int32_t Signed(uint32_t position) { return static_cast<int32_t>(position); }

}  // namespace

bool ServerLocks::Open(const std::filesystem::path&) {
  file_id_ = store_ == nullptr ? 0 : store_->file_id();
  locked_ = 0;
  return session() != nullptr && !session()->broken();
}

bool ServerLocks::LockGate(bool exclusive) {
  ServerConnection* s = session();
  if (s == nullptr) return false;
  if (file_id_ == 0) return true;
  Rows result;
  // Sent unnamed: once per open.
  const int16_t status =
      exclusive ? s->Exec("SELECT pg_try_advisory_lock($1)", {Param::Int8(GateKey(file_id_))}, &result)
                : s->Exec("SELECT pg_try_advisory_lock_shared($1)", {Param::Int8(GateKey(file_id_))},
                          &result);
  const bool granted = status == kStatusSuccess && result.rows() == 1 && result.boolean(0, 0);
  if (granted) store_->NoteGate(exclusive);
  return granted;
}

bool ServerLocks::LockRecord(uint32_t position) {
  if (position == locked_) return true;
  ServerConnection* s = session();
  if (s == nullptr) return false;
  // One round trip: take the new lock and, only when it was granted, drop the earlier one.
  Rows result;
  const int16_t status = s->Prepared(
      "lock_record",
      "SELECT CASE WHEN NOT pg_try_advisory_lock($1, $2) THEN false"
      " WHEN $3 <> 0 THEN pg_advisory_unlock($1, $3) IS NOT NULL ELSE true END",
      {Param::Int4(file_id_), Param::Int4(Signed(position)), Param::Int4(Signed(locked_))}, &result);
  if (status != kStatusSuccess || result.rows() != 1 || !result.boolean(0, 0)) return false;
  locked_ = position;
  store_->NoteRecordLock(true);
  // The record must be read as it stands under the lock, not from rows read before it.
  store_->DropReadAhead();
  return true;
}

void ServerLocks::UnlockRecord() {
  ServerConnection* s = session();
  if (s == nullptr || locked_ == 0) return;
  s->Prepared("unlock_record", "SELECT pg_advisory_unlock($1, $2)",
              {Param::Int4(file_id_), Param::Int4(Signed(locked_))});
  locked_ = 0;
  store_->NoteRecordLock(false);
}

bool ServerLocks::LockedElsewhere(uint32_t position) const {
  ServerConnection* s = session();
  if (s == nullptr || position == locked_) return false;
  // Taking the lock and giving it straight back tells, in one round trip, whether someone else
  // holds it; this block holds no lock on `position`, so nothing of its own is disturbed.
  Rows result;
  const int16_t status = s->Prepared(
      "locked_elsewhere",
      "SELECT CASE WHEN pg_try_advisory_lock($1, $2) THEN NOT pg_advisory_unlock($1, $2)"
      " ELSE true END",
      {Param::Int4(file_id_), Param::Int4(Signed(position))}, &result);
  return status == kStatusSuccess && result.rows() == 1 && result.boolean(0, 0);
}

}  // namespace texlista::recordmanager::postgres
