/*
 * Saves the files of an open image below a folder the user picks and reports in one box what did
 * not come out whole. SaveAll plans the paths, asks once about files already there, and leaves the
 * writing to ExtractImage. Paths are kept as raw file-name bytes and turned into QString for the
 * dialogs.
 */
#include "forms/image_folder_saver.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>

#include "core/export/image_extraction.h"
#include "core/program_state.h"
#include "core/search/image_access.h"
#include "core/text/file_names.h"
#include "core/text/shown_name.h"
#include "forms/file_view_texts.h"
#include "forms/prompter.h"

namespace brenvik {
namespace {

QString FromBytes(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Lines of a box name a few files at most.
constexpr int kFilesNamed = 12;

}  // namespace

ImageFolderSaver::ImageFolderSaver(const ProgramState& state, Prompter& prompter)
    : state_(state), prompter_(prompter) {}

// True means the extraction ran; single files may still have failed, and the warning names them.
bool ImageFolderSaver::SaveAll(QWidget* parent, const OpenImage& image) {
  const Language& language = state_.language;
  const std::string start = folder_.empty() ? state_.folders.STAMMPFAD : folder_;
  const QString chosen = prompter_.ChooseFolder(parent, FromBytes(start));
  if (chosen.isEmpty()) return false;
  const std::string folder = QFile::encodeName(chosen).toStdString();

  // Files of the same names in the folder are replaced only when the user says so.
  const std::vector<std::string> paths = PlanPcPaths(image.record.entries);
  int existing = 0;
  // paths[k] belongs to entries[k]. lstat does not follow links, so even a dangling link counts as
  // existing.
  for (std::size_t k = 0; k < paths.size(); ++k) {
    struct stat found {};
    if (!image.record.entries[k].is_directory &&
        ::lstat((WithTrailingSeparator(folder) + paths[k]).c_str(), &found) == 0) {
      ++existing;
    }
  }
  ExtractionOptions options;
  // Without existing files no question is asked and overwrite stays false.
  options.overwrite =
      existing > 0 && prompter_.AskYesNo(parent, FileViewString(language, kReplaceExistingFiles).arg(existing));

  const ExtractionResult result = ExtractImage(image, folder, options);
  // folder_ is left as it was, so the next call starts from the last folder that worked.
  if (result.folder_error != 0) {
    prompter_.ShowError(parent, FileViewString(language, kFolderNotMade) + QLatin1Char('\n') +
                                    QString::fromLocal8Bit(std::strerror(result.folder_error)) +
                                    QLatin1Char('\n') + QDir::toNativeSeparators(chosen));
    return false;
  }
  folder_ = folder;
  QStringList problems;
  int unnamed = 0;
  for (const ExtractedEntry& done : result.entries) {
    QString why;
    // An error outranks damage: a damaged file that also failed to be written is listed with its
    // error.
    if (done.error == EEXIST) {
      why = FileViewString(language, kExistsNotReplaced);
    } else if (done.error != 0) {
      why = FileViewString(language, kNotSaved) + QStringLiteral(": ") +
            QString::fromLocal8Bit(std::strerror(done.error));
    } else if (done.damaged) {
      why = FileViewString(language, kSavedUpToBreak);
    }
    if (why.isEmpty()) continue;
    // With 15 problems, 12 are named and the last line reads "... (+3)".
    if (problems.size() < kFilesNamed) {
      problems << FromBytes(ShownName(done.pc_path)) + QStringLiteral(": ") + why;
    } else {
      ++unnamed;
    }
  }
  if (unnamed > 0) problems << QStringLiteral("... (+%1)").arg(unnamed);
  if (!problems.isEmpty()) {
    prompter_.ShowWarning(parent, FileViewString(language, kNotAllFilesSaved) + QLatin1Char('\n') +
                                      problems.join(QLatin1Char('\n')));
  }
  return true;
}

}  // namespace brenvik
