// An index in a folder of its own under the system's temporary folder,
// removed with it: for tools that need the index's tables when the user's
// index cannot be used or is not wanted. The folder is also removed when
// the program is ended by SIGINT, SIGTERM, SIGHUP, SIGQUIT, an abort
// (SIGABRT) or a closed pipe (SIGPIPE) while the index lives.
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
  bool armed_ = false;  // removed on a signal (see above)
};

}  // namespace brenvik
