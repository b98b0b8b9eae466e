#include "forms/hit_list_csv.h"

#include <vector>

#include "core/index/catalog.h"
#include "core/index/stored_hashes.h"
#include "forms/hit_table_model.h"

namespace brenvik {

std::string HitListCsv(const HitTableModel& model, StoredHashes* hashes) {
  std::string out = CsvLine(CatalogColumns()) + "\r\n";
  const HitStore& store = model.store();
  const int rows = model.rowCount();
  for (int k = 0; k < rows; ++k) {
    const HitRow& row = model.RowAt(k);
    const HitImage& image = store.images[row.image];
    CatalogEntry fields;
    const std::string folder = store.base + store.folders[image.folder];
    fields.image_file = folder + image.file_name;
    fields.member = image.member;
    fields.directory = store.directories[row.directory];
    fields.name = RowPathComponent(row);
    fields.is_directory = row.is_directory();
    fields.size = row.size;
    fields.size_unit = row.unit();
    fields.file_system = image.file_system_name;
    fields.format = image.format;
    ContentHash hash{};
    if (hashes != nullptr && !row.is_directory() &&
        hashes->Find(folder, image.file_name, image.member, row.entry, hash)) {
      fields.hash = &hash;
    }
    out += CsvLine(CatalogEntryFields(fields));
    out += "\r\n";
  }
  return out;
}

}  // namespace brenvik
