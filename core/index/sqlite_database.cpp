#include "core/index/sqlite_database.h"

#include <sqlite3.h>

#include <cerrno>

namespace brenvik {

DatabaseError ClassifyDatabaseError(int code) {
  switch (code & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return DatabaseError::kNone;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DatabaseError::kBusy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
      return DatabaseError::kCorrupt;
    case SQLITE_FULL:
      return DatabaseError::kFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return DatabaseError::kReadOnly;
    case SQLITE_CANTOPEN:
      return DatabaseError::kCantOpen;
    case SQLITE_IOERR:
      // A short read of a file cut off is damage to the database, not to the disk.
      if (code == SQLITE_IOERR_SHORT_READ) return DatabaseError::kCorrupt;
      return DatabaseError::kOther;
    default:
      return DatabaseError::kOther;
  }
}

Database::Database(const std::string& path, bool create, int busy_timeout_ms) {
  // SQLite counts its memory under one lock for the whole process unless told
  // not to, before its first use: connections on several threads would wait
  // for each other at every allocation.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) |
                    SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOFOLLOW;
  const int code = sqlite3_open_v2(path.c_str(), &handle_, flags, nullptr);
  if (code != SQLITE_OK) {
    Remember(code);
    sqlite3_close(handle_);
    handle_ = nullptr;
    return;
  }
  sqlite3_extended_result_codes(handle_, 1);
  sqlite3_busy_timeout(handle_, busy_timeout_ms);
}

Database::~Database() {
  if (handle_ != nullptr) sqlite3_close_v2(handle_);
}

void Database::Remember(int code) {
  if (error_ != DatabaseError::kNone) return;
  error_ = ClassifyDatabaseError(code);
  if (error_ == DatabaseError::kNone) error_ = DatabaseError::kOther;
  // A write that failed for want of space is reported as an I/O error.
  if (handle_ != nullptr && (code & 0xFF) == SQLITE_IOERR &&
      (sqlite3_system_errno(handle_) == ENOSPC || sqlite3_system_errno(handle_) == EFBIG)) {
    error_ = DatabaseError::kFull;
  }
  message_ = handle_ != nullptr ? sqlite3_errmsg(handle_) : sqlite3_errstr(code);
}

void Database::ClearError() {
  error_ = DatabaseError::kNone;
  message_.clear();
}

bool Database::Execute(const std::string& sql) {
  if (handle_ == nullptr) return false;
  const int code = sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) {
    Remember(code);
    return false;
  }
  return true;
}

std::int64_t Database::QueryInteger(const std::string& sql, std::int64_t fallback) {
  Statement query(*this, sql);
  if (!query.ok() || !query.Step()) return fallback;
  return query.Integer(0);
}

namespace {

void CallBlobFunction(sqlite3_context* context, int count, sqlite3_value** values) {
  auto function = reinterpret_cast<Database::BlobFunction>(sqlite3_user_data(context));
  if (count != 2) {
    sqlite3_result_null(context);
    return;
  }
  const void* bytes = sqlite3_value_blob(values[0]);
  const int length = sqlite3_value_bytes(values[0]);
  const std::string blob =
      bytes == nullptr ? std::string() : std::string(static_cast<const char*>(bytes),
                                                     static_cast<std::size_t>(length));
  const std::string result = function(blob, sqlite3_value_int64(values[1]));
  sqlite3_result_blob64(context, result.data(), result.size(), SQLITE_TRANSIENT);
}

}  // namespace

bool Database::RegisterFunction(const char* name, BlobFunction function) {
  if (handle_ == nullptr) return false;
  const int code = sqlite3_create_function_v2(
      handle_, name, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
      reinterpret_cast<void*>(function), CallBlobFunction, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) {
    Remember(code);
    return false;
  }
  return true;
}

std::int64_t Database::LastInsertId() const {
  return handle_ != nullptr ? sqlite3_last_insert_rowid(handle_) : 0;
}

Statement::Statement(Database& database, const std::string& sql) : database_(database) {
  if (database.handle_ == nullptr) return;
  const int code = sqlite3_prepare_v3(database.handle_, sql.c_str(), -1,
                                      SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
  if (code != SQLITE_OK) {
    database.Remember(code);
    sqlite3_finalize(statement_);
    statement_ = nullptr;
  }
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::Bind(int index, std::int64_t value) {
  if (statement_ != nullptr) sqlite3_bind_int64(statement_, index, value);
  return *this;
}

Statement& Statement::BindBlob(int index, const void* bytes, std::size_t length) {
  // A zero-length blob is bound as one, not as NULL.
  static const char kNothing = 0;
  if (statement_ != nullptr) {
    sqlite3_bind_blob64(statement_, index, length == 0 ? &kNothing : bytes, length,
                        SQLITE_TRANSIENT);
  }
  return *this;
}

Statement& Statement::BindText(int index, const std::string& text) {
  if (statement_ != nullptr) {
    sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
  }
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (statement_ != nullptr) sqlite3_bind_null(statement_, index);
  return *this;
}

bool Statement::Step() {
  if (statement_ == nullptr) {
    failed_ = true;
    return false;
  }
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code != SQLITE_DONE) {
    failed_ = true;
    database_.Remember(code);
  }
  return false;
}

bool Statement::Run() {
  failed_ = false;
  Step();
  const bool good = !failed_ && statement_ != nullptr;
  Reset();
  return good;
}

void Statement::Reset() {
  if (statement_ == nullptr) return;
  // The bindings stay: every use binds every parameter anew.
  sqlite3_reset(statement_);
  failed_ = false;
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::Integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string Statement::Blob(int column) const {
  const void* bytes = sqlite3_column_blob(statement_, column);
  const int length = sqlite3_column_bytes(statement_, column);
  if (bytes == nullptr || length <= 0) return std::string();
  return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

std::string_view Statement::BlobView(int column) const {
  const void* bytes = sqlite3_column_blob(statement_, column);
  const int length = sqlite3_column_bytes(statement_, column);
  if (bytes == nullptr || length <= 0) return std::string_view();
  return std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

}  // namespace brenvik
