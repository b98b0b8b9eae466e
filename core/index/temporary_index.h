// An index in a folder of its own under the system's temporary folder,
// removed with it: for tools that need the index's tables when the user's
// index cannot be used or is not wanted.
#pragma once

#include <string>

#include "core/index/index_database.h"

namespace brenvik {

class TemporaryIndex {
 public:
  TemporaryIndex();
  ~TemporaryIndex();
  TemporaryIndex(const TemporaryIndex&) = delete;
  TemporaryIndex& operator=(const TemporaryIndex&) = delete;

  // Empty database_path when no temporary folder could be made.
  const IndexOptions& options() const { return options_; }

 private:
  std::string folder_;
  IndexOptions options_;
};

}  // namespace brenvik
