#include "core/image/opened_image.h"

#include <utility>

namespace brenvik {

int MessageForProblem(ImageProblem problem) {
  switch (problem) {
    case ImageProblem::kNone: return 0;
    case ImageProblem::kDamaged: return 4;
    case ImageProblem::kEncrypted: return 5;
    case ImageProblem::kUnsupportedCompression: return 6;
    case ImageProblem::kTooLarge: return 7;
    case ImageProblem::kNoMemory: return 11;
  }
  return 0;
}

OpenedImage FromDecoded(DecodedImage decoded) {
  OpenedImage opened;
  opened.disk = std::move(decoded.disk);
  opened.message = MessageForProblem(decoded.problem);
  opened.damaged = opened.disk != nullptr && decoded.problem != ImageProblem::kNone;
  return opened;
}

}  // namespace brenvik
