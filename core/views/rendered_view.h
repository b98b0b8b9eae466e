// What a renderer of a file's bytes gives: the view's text and, where the
// bytes did not hold all the view expects, a note that says where it stopped.
#pragma once

#include <string>

namespace brenvik {

struct RenderedView {
  std::string text;  // UTF-8, lines ended by "\n"
  std::string note;  // empty when the file was shown whole, in English
};

}  // namespace brenvik
