// The message a box shows for an image: the text-table entry of each problem.
#pragma once

#include "core/image/decoded_image.h"

namespace brenvik {

// The ERRMSG entry that tells a user about PROBLEM (0 for none).
int ProblemMessage(ImageProblem problem);

// ERRMSG entry of the box for a FIFO or a device in an image's place.
constexpr int kNotAFileMessage = 10;

}  // namespace brenvik
