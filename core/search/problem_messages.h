// The message a box shows for an image: the text-table entry of each problem.
#pragma once

#include "core/image/decoded_image.h"

namespace brenvik {

// The ERRMSG entry of the box the search shows for PROBLEM (0 for none).
int ProblemMessage(ImageProblem problem);

// The ERRMSG entry that names PROBLEM where an image's problem is listed (the
// hit list's Problems tab, the contents window, the tools), 0 for none: the
// box's text, or a text of its own for a problem the search shows no box for
// (a cut-off ATR file, which the report only names among the unreadable images).
int ProblemDescription(ImageProblem problem);

// ERRMSG entry of the box for a FIFO or a device in an image's place.
constexpr int kNotAFileMessage = 10;

}  // namespace brenvik
