// The main window: the work folder's list of sub-folders and disk images,
// folder navigation, the find and display commands, language, help and quit.
// It is also the window the search run reports its progress to.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/index/index_database.h"
#include "core/search/search_run.h"
#include "forms/qt_translations.h"

class QAction;
class QCloseEvent;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QResizeEvent;
class QShowEvent;
class QTimer;
class QToolButton;

namespace brenvik {

class HitCollector;
class HitListWindow;
class Prompter;
class SearchWorker;
struct SearchProgress;
class TCfgForm;
class TFindForm;
class TInfoForm;
class TTextForm;
class WindowSettings;
struct ProgramState;

// A message of the search run: the image it is about (in its shown form) and
// the text.
struct SearchMessage {
  std::string image_path;
  std::string message;
};

class THauptForm : public QMainWindow, public SearchRunWindow {
  Q_OBJECT

 public:
  THauptForm(ProgramState& state, Prompter& prompter, QWidget* main_window = nullptr);
  // A search still going is cancelled and its thread joined.
  ~THauptForm() override;

  // The windows this one opens; they are created right after it.
  void SetWindows(TFindForm& find_form, TTextForm& text_form, TInfoForm& info_form,
                  TCfgForm& cfg_form);
  // The hit list, which every search fills; it is made right after the others.
  void SetHitList(HitListWindow& hit_list);

  // Applies the language and re-reads the work folder's list. Runs at the first
  // showing and after each of the program's modal windows and boxes closes.
  void FormActivate();
  // Sets menu captions, tool-button hints and the two translated labels.
  void SPRACHEEINSTELLEN();

  // The commands (menu items and tool buttons) and the list's events.
  void MenuItemOpenClick();
  void MenuItemBeendenClick();
  void MenuItemSymbolleisteClick();
  void MenuItemSpracheClick();
  void MenuItemFindClick();
  void MenuItemAnzeigenClick();
  void MenuItemHelpClick();
  void MenuItemInfoClick();
  void MenuItemHitListClick();
  void PcListDblClick();
  // Cancel button and Escape: stops the search going on.
  void CancelSearchClick();

  // True from the start of a search run until the window has shown its end.
  bool SearchRunning() const { return worker_ != nullptr; }
  // The collection index the searches use while the menu item "use the
  // collection index" is ticked; without this call no index is used.
  void SetIndexOptions(std::optional<IndexOptions> options);
  // True when the next search will use the index.
  bool IndexInUse() const;
  void MenuItemIndexClick();

  // How the runs examine each image; a test puts in a slow one.
  void SetSearchExaminer(Scan::ImageExaminer examiner) { examiner_ = std::move(examiner); }

  // Every message of the last search run, in order: those shown in a box and
  // those the user silenced. Emptied when a search starts.
  const std::vector<SearchMessage>& SearchMessages() const { return search_messages_; }
  // True once the user has ticked "no more such messages" in a box of the
  // search going on (or of the last one); false again when a search starts.
  bool MessagesSilenced() const { return messages_silenced_; }

  // The store of the windows' places and fonts beside the settings file;
  // nothing when there is no home folder to keep it in.
  WindowSettings* window_settings() const { return window_settings_.get(); }

  // What the search run shows while it goes on.
  void ShowFolder(const std::string& label) override;
  void ShowImageList(const std::vector<std::string>& lines) override;
  void SelectListLine(int index) override;
  void ShowHitCount(const std::string& count) override;
  void EnableDisplayCommand(bool enabled) override;
  void ShowErrorAndWait(const std::string& image_path, const std::string& message) override;

 signals:
  // A search run has ended and its last state is shown.
  void SearchEnded();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void createActions();
  void createMenu();
  void createToolBar();
  void createListPanel();
  // Moves the window into the screen's available area; on a screen too low
  // for it, the list becomes shorter.
  void FitToScreen();
  // Places the panel's controls for the client area's size: the list takes
  // what the window grows by, the labels' frames what it grows in width.
  void LayOutClient();
  // The smallest client height that leaves the list its smallest height.
  int SmallestClientHeight() const;
  // The list's hint to open a folder shows while there is none and the list
  // is empty.
  void UpdateEmptyListHint();

  std::int32_t CHOSEDIR();
  void NEWCHILD();
  void NEWCHILD1();

  // The find command (menu item and tool button).
  void EnableFindCommand(bool enabled);
  // Enables the commands as the wanted states and a search going on allow.
  void UpdateCommands();
  // LabelPcDirectory shows the folder from which images are loaded. A text
  // longer than its frame is cut (the folder path in the middle, the search
  // text at its end) and shown whole as the label's tool tip.
  void SetFolderLabel(const std::string& label);
  void SetSearchTextLabel(const std::string& text);
  void SetHitCountLabel(const std::string& text);
  void ShowCutLabels();
  // Refills PcList from PLISTE, selects its first line and focuses it.
  void ShowCurrentList();

  // The search on its worker thread: started by the find command, shown
  // every 40 ms, ended when the worker says so or when the window stops it.
  void StartSearch();
  void ShowSearchProgress();
  // Hands the hits found since the last tick to the hit list.
  void TakeHitBatches();
  // During and after a search with the index: the hit list's count.
  void ShowListHitCount();
  // The hit count includes UNCHECKED hits from the index: in italics, with a
  // tool tip that says how many.
  void MarkUncheckedHits(std::size_t unchecked);
  void ShowProgress(const SearchProgress& progress);
  // On the window's thread, while the worker waits for it.
  void ShowRunError(const std::string& image_path, const std::string& message);
  void EndSearch();
  // Cancels the run, waits for its end and shows it.
  void StopSearch();
  // Quit after the question: the settings are written and the window closes.
  void QuitNow();

  ProgramState& state_;
  Prompter& prompter_;
  TFindForm* FindForm_ = nullptr;
  TTextForm* TextForm_ = nullptr;
  TInfoForm* InfoForm_ = nullptr;
  TCfgForm* CfgForm_ = nullptr;
  // False when the home folder (the current folder at start) is not an
  // existing folder: then no settings file is read or written.
  bool home_folder_readable_ = true;
  QtTranslations qt_texts_;

  QMenu* MenuItemDatei_ = nullptr;
  QMenu* MenuItemAnsicht_ = nullptr;
  QMenu* MenuItemBearbeiten_ = nullptr;
  QMenu* MenuItemHilfe_ = nullptr;
  QAction* MenuItemOpen_ = nullptr;
  QAction* MenuItemBeenden_ = nullptr;
  QAction* MenuItemSymbolleiste_ = nullptr;
  QAction* MenuItemSprache_ = nullptr;
  QAction* MenuItemFind_ = nullptr;
  QAction* MenuItemAnzeigen_ = nullptr;
  QAction* MenuItemHelp_ = nullptr;
  QAction* MenuItemInfo_ = nullptr;
  QAction* MenuItemHitList_ = nullptr;
  QAction* MenuItemIndex_ = nullptr;

  QWidget* client_ = nullptr;
  QFrame* IconLeiste_ = nullptr;
  QToolButton* ExitButton_ = nullptr;
  QToolButton* OpenButton_ = nullptr;
  QToolButton* SuchButton_ = nullptr;
  QToolButton* AnzeigeButton_ = nullptr;
  QToolButton* HitListButton_ = nullptr;
  QAction* CancelSearchAction_ = nullptr;
  QToolButton* CancelSearchButton_ = nullptr;
  QFrame* ListenPanel_ = nullptr;
  QLabel* StaticText4_ = nullptr;
  QLabel* StaticText6_ = nullptr;
  QLabel* LabelPcDirectory_ = nullptr;
  QLabel* LabelSuchtext_ = nullptr;
  QLabel* LabelResult_ = nullptr;
  QFrame* Bevel2_ = nullptr;
  QFrame* Bevel3_ = nullptr;
  QFrame* Bevel6_ = nullptr;
  QListWidget* PcList_ = nullptr;
  QLabel* EmptyListHint_ = nullptr;
  // The labels' whole texts, cut anew when the window's width changes.
  QString folder_text_;
  QString search_text_;
  std::unique_ptr<WindowSettings> window_settings_;

  // What the find and display commands would be without a search going on.
  bool find_wanted_ = false;
  bool display_wanted_ = false;
  // The hit list may go before this window (the program's windows end in
  // reverse order), and a search going on is stopped after that.
  QPointer<HitListWindow> hit_list_;
  // Collects the running search's hits for the hit list; it outlives the
  // worker that hands it the records.
  std::unique_ptr<HitCollector> hit_collector_;
  // Collects the index's first answer, before the search checks it.
  std::unique_ptr<HitCollector> answer_collector_;
  // The last search showed the index's answer in the hit list before its
  // check; the base folder it answered for and the folder label at its start.
  bool answer_shown_ = false;
  std::string answer_base_;
  std::string start_folder_label_;
  std::optional<IndexOptions> index_options_;
  std::unique_ptr<SearchWorker> worker_;
  Scan::ImageExaminer examiner_;
  QTimer* progress_timer_ = nullptr;
  // The list line the run selected last; the run's selection is shown again
  // only when it moves, not over a list that an error box has re-read.
  int run_selection_ = -1;
  // While the run waits for an error box, the window may use the state.
  bool run_waits_for_box_ = false;
  // Quit or the close box came during a search: the run was asked to stop,
  // and the window quits or closes when it has ended, without waiting for it.
  bool quit_after_search_ = false;
  bool close_after_search_ = false;
  bool messages_silenced_ = false;
  std::vector<SearchMessage> search_messages_;
};

}  // namespace brenvik
