#include "core/search/problem_messages.h"

namespace brenvik {

int ProblemMessage(ImageProblem problem) {
  switch (problem) {
    case ImageProblem::kNone: return 0;
    case ImageProblem::kUnknownSize: return 2;
    case ImageProblem::kDamaged: return 4;
    case ImageProblem::kEncrypted: return 5;
    case ImageProblem::kUnsupportedCompression: return 6;
    case ImageProblem::kTooLarge: return 7;
    case ImageProblem::kNotEnoughMemory: return 11;
  }
  return 0;
}

}  // namespace brenvik
