#include "forms/atari_file_saver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>

#include "core/export/whole_file_writer.h"
#include "core/program_state.h"
#include "core/search/entry_display.h"
#include "core/search/image_access.h"
#include "core/text/file_names.h"
#include "forms/hit_list_texts.h"
#include "forms/prompter.h"

namespace brenvik {

std::string ProposedFileName(const std::string& raw_name) {
  DirectoryEntry entry;
  entry.raw_name = raw_name;
  std::string name = PathComponent(entry);
  for (char& c : name) {
    if (c == '/' || c == '\\') c = '_';
  }
  // A name of blanks alone shows as one blank: no name for a PC file.
  if (name.find_first_not_of(' ') == std::string::npos) name = "ATARI";
  return name;
}

AtariFileSaver::AtariFileSaver(const ProgramState& state, Prompter& prompter)
    : state_(state), prompter_(prompter) {}

bool AtariFileSaver::Save(QWidget* parent, const OpenImage& image, std::size_t index,
                         bool* damaged) {
  if (index >= image.record.entries.size() || image.record.entries[index].is_directory) {
    return false;
  }
  const Language& language = state_.language;
  const FileData data = image.ReadFile(index);
  if (damaged != nullptr) *damaged = data.damaged;

  const std::string folder = folder_.empty() ? state_.folders.STAMMPFAD : folder_;
  const std::string suggestion =
      WithTrailingSeparator(folder) + ProposedFileName(image.record.entries[index].raw_name);
  const QString chosen = prompter_.ChooseSaveFile(
      parent, QFile::decodeName(QByteArray::fromStdString(suggestion)),
      HitListString(language, kAllFilesFilter), QString());
  if (chosen.isEmpty()) return false;

  // The dialog has asked before an existing file is replaced.
  const std::string path = QFile::encodeName(chosen).toStdString();
  const int error = WriteWholeFile(path, data.bytes, /*overwrite=*/true);
  if (error != 0) {
    prompter_.ShowError(parent, HitListString(language, kFileNotSaved) + QLatin1Char('\n') +
                                    QString::fromLocal8Bit(std::strerror(error)) +
                                    QLatin1Char('\n') + QDir::toNativeSeparators(chosen));
    return false;
  }
  folder_ = QFile::encodeName(QFileInfo(chosen).absolutePath()).toStdString();
  if (data.damaged) {
    // What was saved, in bytes, against what the entry records, in its unit:
    // "250 bytes of 10 sectors", "0 bytes of 1234 bytes".
    const DirectoryEntry& entry = image.record.entries[index];
    const auto saved = static_cast<std::uint32_t>(
        std::min<std::size_t>(data.bytes.size(), std::numeric_limits<std::uint32_t>::max()));
    prompter_.ShowWarning(parent, HitListString(language, kDamagedFileSaved)
                                          .arg(SizeText(language, saved, SizeUnit::kBytes),
                                               SizeText(language, entry.size, entry.size_unit)) +
                                      QLatin1Char('\n') + QDir::toNativeSeparators(chosen));
  }
  return true;
}

}  // namespace brenvik
