// The hit list: every hit of the last search in a table that fills while the
// search runs, can be sorted by any column and narrowed by a filter, and from
// which a hit's file is saved, its image's contents shown, its folder opened
// and its path copied. A second tab lists the images that were not searched
// or not read completely. The window is made once and only hidden when
// closed, so the hits stay until the next search starts.
#pragma once

#include <QDateTime>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/index/duplicates.h"
#include "core/index/index_database.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTabWidget;
class QTableView;

namespace brenvik {

class AtariFileSaver;
class HitTableModel;
class ImageContentsWindow;
class ProblemTableModel;
class Prompter;
class WindowSettings;
struct HitRow;
struct HitStore;
struct OpenImage;
struct ProgramState;

class HitListWindow : public QWidget {
  Q_OBJECT

 public:
  HitListWindow(ProgramState& state, Prompter& prompter, QWidget* main_window = nullptr);
  ~HitListWindow() override;

  // Where the places of this window and of the contents window are kept.
  void SetWindowSettings(WindowSettings* settings);

  // A search for SEARCH_TEXT in BASE begins: the last search's hits go, and
  // the window shows (without taking the focus from the main window).
  void StartSearch(const std::string& base, const std::string& search_text = {});
  // The main window lists FOLDER now; the caption says when the hits come
  // from another folder than this one.
  void FolderOpened(const std::string& folder);
  // Hits and problems found since the last batch.
  void AddBatch(HitStore&& batch);
  // The search has ended; it looked at every image when COMPLETE, and then
  // what is left of the index's answer goes. NOTICE: the one line about the
  // index for the user (it could not be used), shown below the table.
  void EndSearch(bool complete, const std::string& notice);

  // The collection index the other copies of a hit are looked up in; none
  // when the index is not used.
  void SetIndexOptions(std::optional<IndexOptions> options) {
    index_ = std::move(options);
    UpdateCommands();
  }
  // The other copies of the current hit's file that the index knows.
  std::vector<EntryPlace> OtherCopiesOfCurrent();
  // Shows copy COPY's image in the contents window, its entry selected.
  void ShowCopy(const EntryPlace& copy);
  // Shows the image file at PATH (raw bytes), named FILE_NAME, in the contents
  // window: of an archive, its first image; what is wrong with it, if it
  // cannot be read.
  void ShowImageFile(const std::string& path, const std::string& file_name);
  // Shows the window in front, the focus on the table.
  void ShowWindow();
  // Captions, column titles and the words of sizes and reasons.
  void ApplyLanguage();

  // The commands on the current hit, and the window's own.
  void SaveFileClick();
  void ShowContentsClick();
  // Shows the current hit's file in the view window.
  void ViewFileClick();
  void OpenFolderClick();
  void CopyPathClick();
  void ExportClick();
  // Opens the row menu at the current row (Shift+F10, the Menu key), or at
  // POS of the table's viewport for a click.
  void ShowRowMenu(const QPoint& pos);

  HitTableModel& hits() const { return *hits_; }
  ProblemTableModel& problems() const { return *problems_; }
  ImageContentsWindow& contents_window() const { return *contents_; }
  QMenu& row_menu() const { return *row_menu_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createActions();
  void createWidgets();
  void createMenuBar();
  // The hit in the table's current row; null when there is none.
  const HitRow* CurrentHit() const;
  // Opens the current hit's image again; tells the user and gives null when
  // it is gone or no longer holds the hit's entry where it was.
  std::unique_ptr<OpenImage> OpenCurrentImage();
  void UpdateCommands();
  void UpdateCounts();
  void UpdateStatus();
  // Fills the menu of the current hit's other copies as it opens.
  void FillCopiesMenu();
  // The first time the window shows: where it was left, or right of the main window.
  void PlaceOnce();
  void UpdateCaption();

  // Column widths. Until the user sizes a column, each column is as wide as
  // the widest text seen in it during this search; Folder, Image and Path
  // share what room the others leave, and no column takes the rest.
  void MeasureRows(std::size_t first_row);
  void FitColumns();
  void SetColumnWidths(const std::array<int, 6>& widths);
  // Widths, "sized by hand" and the order, in brenvik-windows.ini.
  void StoreColumns();
  void RestoreColumns();

  ProgramState& state_;
  Prompter& prompter_;
  WindowSettings* window_settings_ = nullptr;
  std::unique_ptr<AtariFileSaver> saver_;
  HitTableModel* hits_ = nullptr;
  ProblemTableModel* problems_ = nullptr;
  ImageContentsWindow* contents_ = nullptr;
  bool placed_ = false;
  std::optional<IndexOptions> index_;
  std::string index_notice_;
  std::string search_text_;
  std::string search_base_;
  QDateTime search_time_;
  bool earlier_folder_ = false;
  QString last_csv_folder_;
  std::array<int, 6> content_widths_{};  // widest text of each column, in pixels
  bool columns_by_hand_ = false;
  bool sizing_columns_ = false;  // the widths change by the window's own hand
  // The last search stopped before it had checked every image.
  bool check_stopped_ = false;

  QLabel* filter_label_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QLabel* count_label_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTableView* hit_table_ = nullptr;
  QTableView* problem_table_ = nullptr;
  QLabel* status_label_ = nullptr;
  QLabel* caption_label_ = nullptr;
  QMenu* copies_menu_ = nullptr;
  QMenu* row_menu_ = nullptr;
  QMenuBar* menu_bar_ = nullptr;
  QMenu* file_menu_ = nullptr;
  QMenu* hit_menu_ = nullptr;

  QAction* save_ = nullptr;
  QAction* contents_action_ = nullptr;
  QAction* view_ = nullptr;
  QAction* open_folder_ = nullptr;
  QAction* copy_path_ = nullptr;
  QAction* export_ = nullptr;
  QAction* other_copies_ = nullptr;
  QAction* focus_filter_ = nullptr;
  QAction* close_ = nullptr;
  QAction* row_menu_key_ = nullptr;
};

}  // namespace brenvik
