#include "forms/start_path.h"

#include <QFile>
#include <QPoint>
#include <QString>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/program_state.h"
#include "core/search/image_access.h"
#include "core/search/problem_messages.h"
#include "core/text/file_names.h"
#include "core/text/shown_name.h"
#include "core/text/text_helpers.h"
#include "forms/atari_file_saver.h"
#include "forms/hit_list_texts.h"
#include "forms/image_contents_window.h"
#include "forms/main_window.h"
#include "forms/prompter.h"

namespace brenvik {
namespace {

// Each further contents window of an archive opens this far below and right
// of the one before, so that all of them can be seen.
constexpr int kWindowStep = 28;

QString FromBytes(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Why RECORD's image cannot be shown: its file could not be read, or it is no
// image of a known kind. Empty when it can be shown (also with no file system
// or partly read: the window says so).
std::string UnshownReason(const ImageRecord& record, const Language& language) {
  if (record.grade == ImageGrade::kIoError) {
    return record.io_code == io_code::kNotAFile ? language.Text(TextTable::ERRMSG, kNotAFileMessage)
                                                : IoErrorText(record.io_code);
  }
  if (record.grade != ImageGrade::kRejected) return std::string();
  const int message = ProblemMessage(record.problem);
  if (message != 0) return language.Text(TextTable::ERRMSG, message);
  return HitListString(language, record.format[0] == '\0' ? kNoKnownImageDetail
                                                          : kRootUnreadableDetail)
      .toStdString();
}

}  // namespace

StartPathOpener::StartPathOpener(ProgramState& state, Prompter& prompter, THauptForm& main_window)
    : state_(state),
      prompter_(prompter),
      main_window_(main_window),
      saver_(std::make_unique<AtariFileSaver>(state, prompter)) {}

StartPathOpener::~StartPathOpener() = default;

void StartPathOpener::Open(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute =
      std::filesystem::absolute(PathFromBytes(path), error).lexically_normal();
  if (error) {
    ShowError(error.message(), path);
    return;
  }
  const std::string full = absolute.native();
  if (std::filesystem::is_directory(absolute, error)) {
    OpenFolder(full);
  } else {
    OpenImages(full);
  }
}

void StartPathOpener::OpenFolder(const std::string& folder) {
  // As a folder chosen in the chooser: the window lists it at once, and Quit
  // keeps it in the settings file as the work folder.
  state_.main.WORK_DIR = WithTrailingSeparator(folder);
  main_window_.FormActivate();
}

void StartPathOpener::OpenImages(const std::string& path) {
  std::string file_path;
  std::string member;
  if (!SplitImagePath(path, file_path, member)) {
    // Nothing of the path is there; the system says so in its words.
    std::error_code error;
    (void)std::filesystem::status(PathFromBytes(path), error);
    ShowError(error ? error.message() : std::string(), path);
    return;
  }
  std::vector<OpenImage> images;
  if (member.empty()) {
    images = OpenImagesOfFile(file_path);
  } else {
    std::unique_ptr<OpenImage> one = OpenImageMember(file_path, member);
    if (one == nullptr) {
      ShowError(HitListString(state_.language, kNoKnownImageDetail).toStdString(), path);
      return;
    }
    images.push_back(std::move(*one));
  }
  const std::size_t found = images.size();
  if (found > kMostStartWindows) images.resize(kMostStartWindows);
  for (OpenImage& image : images) {
    const std::string reason = UnshownReason(image.record, state_.language);
    if (!reason.empty()) {
      ShowError(reason, image.record.name);
      continue;
    }
    const QString name = FromBytes(ShownName(image.record.name));
    auto* window = new ImageContentsWindow(state_, prompter_, *saver_, &main_window_);
    window->SetWindowSettings(main_window_.window_settings());
    window->ShowImage(std::make_unique<OpenImage>(std::move(image)), name, 0);
    if (!windows_.empty()) {
      window->move(windows_.back()->pos() + QPoint(kWindowStep, kWindowStep));
    }
    windows_.push_back(window);
  }
  // Told once the windows are open, above them.
  if (found > kMostStartWindows) {
    prompter_.ShowWarning(windows_.empty() ? static_cast<QWidget*>(&main_window_) : windows_.back(),
                          HitListString(state_.language, kMoreImagesThanWindows)
                              .arg(FromBytes(ShownName(path)))
                              .arg(found)
                              .arg(kMostStartWindows));
  }
}

void StartPathOpener::ShowError(const std::string& message, const std::string& path) {
  prompter_.ShowError(&main_window_,
                      QString::fromStdString(message) + "\n" + FromBytes(ShownName(path)));
}

}  // namespace brenvik
