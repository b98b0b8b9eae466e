/*
 * Keeps one table of views and finds entries in it by name, by kind or by trying each test on the
 * bytes. The table is built on the first call and lives until the program ends, so pointers and
 * references to its entries stay good.
 */
#include "core/views/file_views.h"

#include "core/views/atascii_text.h"
#include "core/views/basic_listing.h"
#include "core/views/hex_dump.h"
#include "core/views/load_segments.h"

namespace brenvik {
namespace {

bool AnyBytes(const std::vector<std::uint8_t>&) { return true; }

}  // namespace

const std::vector<FileView>& FileViews() {
  // BASIC and load files are told by their structure, before the looser test
  // of a text.
  static const std::vector<FileView> views = {
      {ViewKind::kBasic, "basic", LooksLikeBasicProgram, RenderBasicListing},
      {ViewKind::kBinary, "binary", LooksLikeLoadFile, RenderLoadSegments},
      {ViewKind::kText, "text", LooksLikeAtasciiText, RenderAtasciiText},
      {ViewKind::kHex, "hex", AnyBytes, RenderHexDump},
  };
  return views;
}

const FileView* FindFileView(const std::string& name) {
  for (const FileView& view : FileViews()) {
    if (name == view.name) return &view;
  }
  return nullptr;
}

const FileView& FileViewOf(ViewKind kind) {
  for (const FileView& view : FileViews()) {
    if (view.kind == kind) return view;
  }
  return FileViews().back();
}

// The order of the table decides when several tests would pass. The last entry takes even an empty
// file, so the loop itself finds a view.
const FileView& ChooseFileView(const std::vector<std::uint8_t>& bytes) {
  for (const FileView& view : FileViews()) {
    if (view.recognises(bytes)) return view;
  }
  return FileViews().back();
}

}  // namespace brenvik
