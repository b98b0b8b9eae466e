// A thin layer over SQLite's C API: one connection, prepared statements, and
// SQLite's result codes sorted into the few cases the index acts on. This is
// the only part of the program that sees sqlite3.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace brenvik {

// What went wrong, as far as the index cares.
enum class DatabaseError {
  kNone,
  kBusy,      // locked by another connection past the busy timeout
  kCorrupt,   // not a database, damaged or cut short
  kFull,      // the disk (or the size limit) is full
  kReadOnly,  // the file or its folder cannot be written
  kCantOpen,  // the file or its journal cannot be created or opened
  kOther,
};

class Statement;

class Database {
 public:
  // Opens (creating it when CREATE is set) the database file PATH. Check
  // error() afterwards; a failed open leaves no usable connection.
  Database(const std::string& path, bool create, int busy_timeout_ms);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool ok() const { return error_ == DatabaseError::kNone; }
  DatabaseError error() const { return error_; }
  // SQLite's message for the first error, for the one line a user sees.
  const std::string& message() const { return message_; }

  // Runs one or more statements that return no rows. False on error, which
  // is kept (the first one) in error() and message().
  bool Execute(const std::string& sql);
  // The integer the single-row, single-column query SQL gives; FALLBACK when
  // it gives no row or fails.
  std::int64_t QueryInteger(const std::string& sql, std::int64_t fallback);

  // Registers a deterministic SQL function of two arguments (a blob and an
  // integer) that returns a blob, for use in an index expression.
  using BlobFunction = std::string (*)(const std::string& blob, std::int64_t number);
  bool RegisterFunction(const char* name, BlobFunction function);

  std::int64_t LastInsertId() const;

  // Forgets the error kept, so that a connection whose writes failed (the
  // disk full) can still be read from.
  void ClearError();

  // Called by statements when a step fails: keeps the first error.
  void Remember(int code);

 private:
  friend class Statement;
  sqlite3* handle_ = nullptr;
  DatabaseError error_ = DatabaseError::kNone;
  std::string message_;
};

class Statement {
 public:
  Statement(Database& database, const std::string& sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return statement_ != nullptr; }

  // Parameters are numbered from 1, as SQLite numbers them.
  Statement& Bind(int index, std::int64_t value);
  Statement& BindBlob(int index, const void* bytes, std::size_t length);
  Statement& BindBlob(int index, const std::string& bytes) {
    return BindBlob(index, bytes.data(), bytes.size());
  }
  Statement& BindText(int index, const std::string& text);
  Statement& BindNull(int index);

  // One step: true while a row is at hand; false when done or on an error
  // (kept in the database, see failed()).
  bool Step();
  bool failed() const { return failed_; }
  // Runs a statement that returns no rows, then resets it. False on error.
  bool Run();
  // Makes the statement ready for new parameters and steps.
  void Reset();

  // Columns are numbered from 0.
  bool IsNull(int column) const;
  std::int64_t Integer(int column) const;
  std::string Blob(int column) const;  // the bytes of a blob or a text
  // The same without a copy: valid until the next step or reset.
  std::string_view BlobView(int column) const;

 private:
  Database& database_;
  sqlite3_stmt* statement_ = nullptr;
  bool failed_ = false;
};

// Classifies an SQLite result code (primary or extended).
DatabaseError ClassifyDatabaseError(int code);

}  // namespace brenvik
