#include "core/index/duplicates.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "core/index/index_snapshot.h"
#include "core/index/packed_image.h"
#include "core/index/sqlite_database.h"
#include "core/index/stored_hashes.h"
#include "core/search/entry_lookup.h"

namespace brenvik {
namespace {

// An image file met while reading the values.
struct ImageFile {
  std::string folder;
  std::string name;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::vector<std::string> members;  // of its records
  std::size_t rank = 0;              // place in path order (folder, then name, bytewise)
};

// One copy: a file entry or a disk, with its image file and place.
struct Copy {
  ContentHash hash{};
  std::int64_t length = 0;
  std::uint32_t image = 0;
  std::uint32_t record = 0;
  std::uint32_t entry = 0;
  const char* format = "";
};

// Hands every sound value of the images below TOP (all images when TOP is
// empty) to VISIT(folder, name, image).
template <typename Visit>
bool ForEachImage(Database& db, const std::string& top, Visit visit) {
  Statement rows(db, top.empty() ? std::string("SELECT f.path, i.name, i.packed FROM folder f"
                                               " JOIN image i ON i.folder = f.id")
                                 : std::string("SELECT f.path, i.name, i.packed FROM folder f"
                                               " JOIN image i ON i.folder = f.id"
                                               " WHERE f.path >= ?1 AND f.path < ?2"));
  if (!top.empty()) rows.BindBlob(1, top).BindBlob(2, PathRangeEnd(top));
  PackedImage image;
  while (rows.Step()) {
    const std::string_view packed = rows.BlobView(2);
    if (!PackedImageIsSound(packed) || !DecodePackedImage(packed, PackedParts::kEverything, image)) {
      continue;
    }
    visit(rows.Blob(0), rows.Blob(1), image);
  }
  return !rows.failed();
}

// True when A and B are the same entry of the same file reached under two
// names (hard links): the same device and inode.
bool SameFile(const ImageFile& a, const ImageFile& b) {
  return a.inode != 0 && a.device == b.device && a.inode == b.inode;
}

void RankImages(std::vector<ImageFile>& images) {
  std::vector<std::size_t> order(images.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(images[a].folder, images[a].name) < std::tie(images[b].folder, images[b].name);
  });
  for (std::size_t rank = 0; rank < order.size(); ++rank) images[order[rank]].rank = rank;
}

void SortCopies(std::vector<Copy>& copies, const std::vector<ImageFile>& images) {
  std::sort(copies.begin(), copies.end(), [&](const Copy& a, const Copy& b) {
    return std::make_tuple(a.hash, images[a.image].rank, a.record, a.entry) <
           std::make_tuple(b.hash, images[b.image].rank, b.record, b.entry);
  });
}

// Splits the sorted COPIES into runs of one digest and hands each run of
// more than one file to KEEP(first, end, is_link), where is_link tells the
// copies that are hard links to one before them.
template <typename Keep>
void EachGroup(const std::vector<Copy>& copies, const std::vector<ImageFile>& images, Keep keep) {
  for (std::size_t first = 0; first < copies.size();) {
    std::size_t end = first + 1;
    while (end < copies.size() && copies[end].hash == copies[first].hash) ++end;
    // The copies ordered by file and place: a name after the first of the
    // same file and place is a link.
    std::vector<std::size_t> order;
    for (std::size_t i = first; i < end; ++i) order.push_back(i);
    const auto key = [&](std::size_t i) {
      const ImageFile& file = images[copies[i].image];
      // A file whose inode is not known is a file of its own.
      return std::make_tuple(file.inode != 0, file.device, file.inode != 0 ? file.inode : i,
                             copies[i].record, copies[i].entry, i);
    };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    std::vector<bool> is_link(end - first, false);
    std::size_t files = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const bool link = k > 0 && SameFile(images[copies[order[k - 1]].image],
                                          images[copies[order[k]].image]) &&
                        copies[order[k - 1]].record == copies[order[k]].record &&
                        copies[order[k - 1]].entry == copies[order[k]].entry;
      is_link[order[k] - first] = link;
      if (!link) ++files;
    }
    if (files > 1) keep(first, end, is_link);
    first = end;
  }
}

ImagePlace PlaceOf(const ImageFile& image, std::size_t record) {
  return {image.folder, image.name, record < image.members.size() ? image.members[record] : ""};
}

template <typename Group>
void LargestWasteFirst(std::vector<Group>& groups) {
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return a.Waste() > b.Waste();
  });
}

// The path of entry N of record R of an image file as UniqueEntryPaths shows
// it, read again from the index for the few files that have copies.
class AtariPaths {
 public:
  explicit AtariPaths(Database& db)
      : lookup_(db,
                "SELECT i.packed FROM folder f JOIN image i ON i.folder = f.id"
                " WHERE f.path = ?1 AND i.name = ?2") {}

  std::string Of(const ImageFile& file, std::size_t r, std::size_t n) {
    if (&file != last_) {
      last_ = &file;
      loaded_ = LoadPackedImage(lookup_, file.folder, file.name, image_);
      paths_.clear();
      if (loaded_) {
        for (const ImageRecord& record : image_.records) {
          paths_.push_back(UniqueEntryPaths(record.entries));
        }
      }
    }
    if (!loaded_ || r >= paths_.size() || n >= paths_[r].size()) return std::string();
    return paths_[r][n];
  }

 private:
  Statement lookup_;
  const ImageFile* last_ = nullptr;
  bool loaded_ = false;
  PackedImage image_;
  std::vector<std::vector<std::string>> paths_;  // per record, UniqueEntryPaths
};

}  // namespace

std::string ImagePlace::Path() const {
  return folder + file_name + (member.empty() ? std::string() : "/" + member);
}

bool FindDuplicates(const IndexOptions& options, const std::string& top, Duplicates& found,
                    std::string* notice) {
  std::unique_ptr<Database> db = OpenIndexDatabase(options, notice);
  if (db == nullptr) return false;
  found = Duplicates();
  std::vector<ImageFile> images;
  std::vector<Copy> files;
  std::vector<Copy> disks;
  bool good = db->Execute("BEGIN") &&
              ForEachImage(*db, top, [&](std::string folder, std::string name, PackedImage& image) {
                const auto at = static_cast<std::uint32_t>(images.size());
                ImageFile& file = images.emplace_back();
                file.folder = std::move(folder);
                file.name = std::move(name);
                file.device = image.identity.device;
                file.inode = image.identity.inode;
                for (std::size_t r = 0; r < image.records.size(); ++r) {
                  const ImageRecord& record = image.records[r];
                  file.members.push_back(record.identity.member);
                  const ImageHashes& hashes = image.hashes[r];
                  if (hashes.disk.present) {
                    disks.push_back({hashes.disk.hash, hashes.disk.bytes, at,
                                     static_cast<std::uint32_t>(r), 0, record.format});
                  }
                  for (std::size_t n = 0; n < hashes.files.size(); ++n) {
                    const FileHash& hash = hashes.files[n];
                    if (!hash.present || hash.length <= 0) continue;
                    files.push_back({hash.hash, hash.length, at, static_cast<std::uint32_t>(r),
                                     static_cast<std::uint32_t>(n), ""});
                  }
                }
              });
  if (good) {
    RankImages(images);
    SortCopies(disks, images);
    SortCopies(files, images);
    EachGroup(disks, images, [&](std::size_t first, std::size_t end, const std::vector<bool>& link) {
      DiskCopies& group = found.disks.emplace_back();
      group.hash = disks[first].hash;
      group.bytes = disks[first].length;
      for (std::size_t i = first; i < end; ++i) {
        const ImagePlace place = PlaceOf(images[disks[i].image], disks[i].record);
        if (link[i - first]) {
          group.links.push_back(place);
        } else {
          group.copies.push_back(place);
          group.formats.push_back(disks[i].format);
        }
      }
    });
    AtariPaths paths(*db);
    EachGroup(files, images, [&](std::size_t first, std::size_t end, const std::vector<bool>& link) {
      FileCopies& group = found.files.emplace_back();
      group.hash = files[first].hash;
      group.length = files[first].length;
      for (std::size_t i = first; i < end; ++i) {
        const Copy& copy = files[i];
        EntryPlace place;
        place.image = PlaceOf(images[copy.image], copy.record);
        place.entry_index = copy.entry;
        place.atari_path = paths.Of(images[copy.image], copy.record, copy.entry);
        (link[i - first] ? group.links : group.copies).push_back(std::move(place));
      }
    });
  }
  good = good && db->ok();
  db->Execute(good ? "COMMIT" : "ROLLBACK");
  if (!good) {
    *notice = IndexNotice(IndexPath(options), "cannot be read: " + db->message());
    return false;
  }
  LargestWasteFirst(found.disks);
  LargestWasteFirst(found.files);
  return true;
}

std::vector<EntryPlace> OtherCopies(const IndexOptions& options, const ImagePlace& image,
                                    std::size_t entry_index, std::string* notice) {
  std::vector<EntryPlace> copies;
  std::unique_ptr<Database> db = OpenIndexDatabase(options, notice);
  if (db == nullptr) return copies;
  db->Execute("BEGIN");
  ContentHash digest{};
  FileIdentity own{};
  std::size_t own_record = 0;
  if (StoredHashes(*db).Find(image.folder, image.file_name, image.member, entry_index, digest,
                             &own, &own_record)) {
    struct Found {
      EntryPlace place;
      std::size_t record;
    };
    std::vector<Found> found;
    ForEachImage(*db, std::string(), [&](const std::string& folder, const std::string& name,
                                         PackedImage& other) {
      const bool same_file = (folder == image.folder && name == image.file_name) ||
                             (own.inode != 0 && other.identity.device == own.device &&
                              other.identity.inode == own.inode);
      for (std::size_t r = 0; r < other.records.size(); ++r) {
        const std::vector<FileHash>& hashes = other.hashes[r].files;
        for (std::size_t n = 0; n < hashes.size(); ++n) {
          if (!hashes[n].present || hashes[n].hash != digest) continue;
          // The entry itself, under its own name or a hard link's, is no other copy.
          if (same_file && r == own_record && n == entry_index) continue;
          EntryPlace place;
          place.image = {folder, name, other.records[r].identity.member};
          place.entry_index = n;
          const std::vector<std::string> paths = UniqueEntryPaths(other.records[r].entries);
          if (n < paths.size()) place.atari_path = paths[n];
          found.push_back({std::move(place), r});
        }
      }
    });
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
      return std::tie(a.place.image.folder, a.place.image.file_name, a.record,
                      a.place.entry_index) < std::tie(b.place.image.folder,
                                                      b.place.image.file_name, b.record,
                                                      b.place.entry_index);
    });
    for (Found& each : found) copies.push_back(std::move(each.place));
  }
  db->Execute("COMMIT");
  return copies;
}

}  // namespace brenvik
