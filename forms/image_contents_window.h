// The contents of one image: a header that tells the disk (format, file
// system, geometry, the sectors used and free, the volume's name and date),
// its whole directory tree (name, kind, size as the file system records it,
// date where it keeps one), and any of its files saved to the PC.
#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <string>

#include "core/fs/file_system.h"

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace brenvik {

class AtariFileSaver;
class FileViewWindow;
class ImageFolderSaver;
class Prompter;
class WindowSettings;
struct OpenImage;
struct ProgramState;

class ImageContentsWindow : public QWidget {
  Q_OBJECT

 public:
  ImageContentsWindow(ProgramState& state, Prompter& prompter, AtariFileSaver& saver,
                      QWidget* parent = nullptr);
  ~ImageContentsWindow() override;

  void SetWindowSettings(WindowSettings* settings) { window_settings_ = settings; }

  // Shows IMAGE (opened by the caller), named IMAGE_NAME in the caption, its
  // entry SELECTED current.
  void ShowImage(std::unique_ptr<OpenImage> image, const QString& image_name,
                 std::size_t selected);
  void ApplyLanguage();

  // Saves the current entry's file.
  void SaveFileClick();
  // Shows the current entry's file in the view window.
  void ViewFileClick();
  // Saves every file of the image into a folder the user chooses.
  void SaveAllFilesClick();

  FileViewWindow& file_view_window() { return *file_view_; }

  QTreeWidget* tree() const { return tree_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillTree(std::size_t selected);
  // The header's lines in the language in force.
  void ShowHeader();
  // Every column as wide as its widest text.
  void FitColumns();
  void UpdateCommands();
  // The first time the window shows: where it was left, or near the hit list.
  void PlaceOnce();

  ProgramState& state_;
  Prompter& prompter_;
  AtariFileSaver& saver_;
  WindowSettings* window_settings_ = nullptr;
  std::unique_ptr<OpenImage> image_;
  VolumeFacts facts_;  // what the image's file system tells about its disk
  QString image_name_;
  bool placed_ = false;

  QLabel* format_label_ = nullptr;
  QLabel* disk_label_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QAction* save_ = nullptr;
  QAction* view_ = nullptr;
  QAction* save_all_ = nullptr;
  QAction* close_ = nullptr;
  QMenu* file_menu_ = nullptr;
  FileViewWindow* file_view_ = nullptr;
  std::unique_ptr<ImageFolderSaver> folder_saver_;
};

}  // namespace brenvik
