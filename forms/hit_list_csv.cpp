#include "forms/hit_list_csv.h"

#include <QFile>
#include <QString>
#include <vector>

#include "core/text/shown_name.h"
#include "forms/hit_list_texts.h"
#include "forms/hit_table_model.h"

namespace brenvik {
namespace {

// File names are raw bytes; the file is UTF-8 whatever they are.
std::string Utf8OfName(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(ShownName(bytes))).toStdString();
}

void AppendField(std::string& out, const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendLine(std::string& out, std::initializer_list<std::string> fields) {
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) out += ',';
    first = false;
    AppendField(out, field);
  }
  out += "\r\n";
}

}  // namespace

std::string HitListCsv(const HitTableModel& model, const Language& language) {
  const auto title = [&language](int k) { return HitListString(language, k).toStdString(); };
  std::string out;
  AppendLine(out, {title(kFolderColumn), title(kImageColumn), title(kPathColumn),
                   title(kNameColumn), title(kSizeColumn), title(kUnitColumn),
                   title(kFileSystemColumn)});
  const HitStore& store = model.store();
  // An image's folder and name are made once for all its rows.
  std::vector<std::string> folders(store.images.size());
  std::vector<std::string> names(store.images.size());
  const int rows = model.rowCount();
  for (int k = 0; k < rows; ++k) {
    const HitRow& row = model.RowAt(k);
    const HitImage& image = store.images[row.image];
    if (names[row.image].empty()) {
      folders[row.image] = Utf8OfName(store.base + store.folders[image.folder]);
      names[row.image] = Utf8OfName(ImageName(image));
    }
    AppendLine(out, {folders[row.image], names[row.image], store.directories[row.directory],
                     RowName(row),
                     std::to_string(row.size),
                     SizeUnitWord(language, row.unit(), row.size).toStdString(),
                     image.file_system != nullptr ? image.file_system->Name() : ""});
  }
  return out;
}

}  // namespace brenvik
