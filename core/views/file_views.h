// The views of a file's bytes, in one table: each with its name, the test
// that tells whether the bytes are of its kind, and its renderer. brenvik-cat,
// the --text option of the tools and the View window all read this table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/views/rendered_view.h"

namespace brenvik {

enum class ViewKind { kText, kBasic, kBinary, kHex };

struct FileView {
  ViewKind kind;
  const char* name;  // as --as takes it: "text", "basic", "binary", "hex"
  // True when the bytes are of this view's kind.
  bool (*recognises)(const std::vector<std::uint8_t>& bytes);
  RenderedView (*render)(const std::vector<std::uint8_t>& bytes);
};

// The views in the order their tests are tried: BASIC, binary, text, and the
// hex dump, which takes any bytes.
const std::vector<FileView>& FileViews();

// The view named NAME, or null.
const FileView* FindFileView(const std::string& name);
// The view of KIND.
const FileView& FileViewOf(ViewKind kind);

// The first view whose test takes BYTES.
const FileView& ChooseFileView(const std::vector<std::uint8_t>& bytes);

}  // namespace brenvik
