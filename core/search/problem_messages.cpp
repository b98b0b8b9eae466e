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
    case ImageProblem::kShorterThanHeader: return 0;
  }
  return 0;
}

int ProblemDescription(ImageProblem problem) {
  constexpr int kShorterThanHeaderMessage = 13;
  return problem == ImageProblem::kShorterThanHeader ? kShorterThanHeaderMessage
                                                     : ProblemMessage(problem);
}

}  // namespace brenvik
