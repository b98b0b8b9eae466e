#include "forms/hit_store.h"

#include <iterator>
#include <utility>

#include "core/fs/atari_names.h"
#include "core/search/entry_display.h"
#include "core/search/entry_lookup.h"
#include "core/text/shown_name.h"

namespace brenvik {

std::string CheckedImageKey(const std::string& folder, const std::string& file_name) {
  // A file name holds no NUL byte, so the key is unambiguous.
  std::string key = folder;
  key += '\0';
  key += file_name;
  return key;
}

void HitStore::Append(HitStore&& batch) {
  // A batch's first folder is often the one this store ended with: the
  // search was still in it when the batch was taken.
  std::vector<std::uint32_t> folder_index(batch.folders.size());
  for (std::size_t k = 0; k < batch.folders.size(); ++k) {
    if (k == 0 && !folders.empty() && folders.back() == batch.folders[0]) {
      folder_index[k] = static_cast<std::uint32_t>(folders.size() - 1);
    } else {
      folder_index[k] = static_cast<std::uint32_t>(folders.size());
      folders.push_back(std::move(batch.folders[k]));
    }
  }
  const auto image_offset = static_cast<std::uint32_t>(images.size());
  // The batch's root directory is this store's; its others follow ours.
  const auto directory_offset = static_cast<std::uint32_t>(directories.size() - 1);
  for (HitImage& image : batch.images) {
    image.folder = folder_index[image.folder];
    images.push_back(std::move(image));
  }
  directories.insert(directories.end(), std::make_move_iterator(batch.directories.begin() + 1),
                     std::make_move_iterator(batch.directories.end()));
  const std::size_t first_row = rows.size();
  rows.insert(rows.end(), batch.rows.begin(), batch.rows.end());
  for (auto row = rows.begin() + static_cast<std::ptrdiff_t>(first_row); row != rows.end(); ++row) {
    row->image += image_offset;
    if (row->directory != 0) row->directory += directory_offset;
  }
  for (ProblemImage& problem : batch.problems) {
    problem.folder = folder_index[problem.folder];
    problems.push_back(std::move(problem));
  }
}

std::string ShownFolderLine(const HitStore& store, std::uint32_t folder) {
  // As the report's folder lines show it.
  return ShownName(".../" + store.folders[folder]);
}

std::string ImageName(const HitImage& image) {
  return image.member.empty() ? image.file_name : image.file_name + "/" + image.member;
}

std::string RowName(const HitRow& row) {
  return AtariDisplayName(std::string(row.raw_name, sizeof row.raw_name), row.is_directory());
}

std::string RowPathComponent(const HitRow& row) {
  DirectoryEntry entry;
  entry.raw_name.assign(row.raw_name, sizeof row.raw_name);
  return UniquePathComponent(entry, row.number);
}

std::string RowAtariPath(const HitStore& store, const HitRow& row) {
  const std::string name = RowPathComponent(row);
  const std::string& directory = store.directories[row.directory];
  return directory.empty() ? name : directory + "/" + name;
}

std::string ImageFilePath(const HitStore& store, const HitImage& image) {
  return store.base + store.folders[image.folder] + image.file_name;
}

std::string ImagePcPath(const HitStore& store, const HitImage& image) {
  return store.base + store.folders[image.folder] + ImageName(image);
}

std::string ProblemPath(const HitStore& store, const ProblemImage& problem) {
  return store.folders[problem.folder] + problem.name;
}

}  // namespace brenvik
