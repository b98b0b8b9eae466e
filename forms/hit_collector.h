// Collects the hit list's rows on the search's worker thread: each record's
// hits (the entries whose shown name matches the search text, as the report
// counts them) and its problems go into a batch that the window takes on its
// own thread, at its own pace.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/search/entry_lookup.h"
#include "core/search/name_match.h"
#include "core/search/search_run.h"
#include "forms/hit_store.h"

namespace brenvik {

// What the index's answer showed of each image file (by CheckedImageKey):
// its hits and a fingerprint of its entries, so that the check can confirm
// the rows of an unchanged file instead of making them again. The answer's
// collector fills it and the check's reads it, both on the worker thread,
// one after the other.
struct AnsweredImage {
  std::int64_t hits = 0;
  std::uint64_t fingerprint = 0;
  bool confirmable = true;  // false for an archive's file: its images come apart
};
using AnsweredImages = std::unordered_map<std::string, AnsweredImage>;

class HitCollector : public RecordSink {
 public:
  // SUCHTEXT: the completed, upper-cased search text. FROM_INDEX: the
  // records are the collection index's answer; their hits are marked so and
  // their problems left out (only a look at the image tells them).
  explicit HitCollector(std::string search_text, bool from_index = false)
      : SUCHTEXT(std::move(search_text)),
        matcher_(SUCHTEXT),
        first_character_(FirstCharacterOfMatches(SUCHTEXT)),
        from_index_(from_index) {}

  // Each batch names the image files the search has checked since the last
  // one, so that the window can drop the index's answer for them.
  void set_note_checked(bool note) { note_checked_ = note; }

  // The answer's images: filled by the answer's collector, and looked up by
  // the check's (see AnsweredImages).
  void set_answered_images(std::shared_ptr<AnsweredImages> answered) {
    answered_ = std::move(answered);
  }

  // On the worker thread.
  void TakeRecord(ImageRecord record, std::int64_t hits) override;

  // On the window's thread: what was collected since the last take.
  HitStore TakeBatch();

 private:
  // The batch's index of RECORD's folder, added when it is a new one.
  std::uint32_t FolderIndex(const ImageRecord& record);
  // Adds entry INDEX of RECORD, an image of the batch at IMAGE, as a hit.
  void AddRow(const ImageRecord& record, std::uint32_t image, std::size_t index, EntryPaths& paths);

  const std::string SUCHTEXT;
  const NameMatcher matcher_;
  const char first_character_;  // of every matching name, or 0
  const bool from_index_;
  bool note_checked_ = false;
  // True when RECORD, of the check, shows the hits the answer showed for it.
  bool ConfirmsAnswer(const ImageRecord& record, const std::string& key, std::int64_t hits);

  std::shared_ptr<AnsweredImages> answered_;
  std::mutex mutex_;  // guards the batch, which the window takes
  HitStore batch_;
  // Per entry of the record being taken, the batch's index of the directory
  // it is; unknown until a hit lies in it.
  std::vector<std::uint32_t> directory_index_;
};

}  // namespace brenvik
