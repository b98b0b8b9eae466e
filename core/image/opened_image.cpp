#include "core/image/opened_image.h"

#include <utility>

namespace brenvik {

OpenedImage FromDecoded(DecodedImage decoded) {
  OpenedImage opened;
  opened.disk = std::move(decoded.disk);
  opened.problem = decoded.problem;
  opened.damaged = opened.disk != nullptr && decoded.problem != ImageProblem::kNone;
  return opened;
}

}  // namespace brenvik
