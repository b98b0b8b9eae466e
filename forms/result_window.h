// The result window: shows the report of the last search and prints, saves
// and re-fonts it.
#pragma once

#include <QDialog>
#include <QFont>
#include <string>

#include "core/search/line_store.h"
#include "core/search/report_lines.h"

class QAction;
class QFrame;
class QMenu;
class QMenuBar;
class QToolButton;

namespace brenvik {

class Prompter;
class ReportView;
class WindowSettings;
struct ProgramState;

class TTextForm : public QDialog {
  Q_OBJECT

 public:
  TTextForm(ProgramState& state, Prompter& prompter, QWidget* main_window);

  // Where the window's place and the report's font are kept across restarts;
  // without one the window opens at its default place and font. Reads the
  // stored font at once.
  void SetWindowSettings(WindowSettings* settings);

  // Sets the window up and builds the report; runs once per showing.
  void FormActivate();
  // Sets menu captions, tool-button hints and the window caption.
  void SPRACHEEINSTELLEN();

  // The commands of the window's menu and tool buttons.
  void DruckenClick();
  void SpeichernClick();
  void SchriftartClick();
  void SymbolleisteClick();
  void SchliessenClick();
  void InhaltClick();

  // The report lines as built, unwrapped; printing and saving use these.
  // They are read from the search's lists where they lie, and go with them
  // when the window closes.
  const ReportText& ReportLines() const { return report_; }

  ReportView* TextFeld() const { return TextFeld_; }
  QFrame* IconLeiste() const { return IconLeiste_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void createActions();
  void createMenu();
  void createToolBar();
  void ZEILEN();
  void ShowDesignText();
  void TEXTPOS0();
  void FormClose();

  ProgramState& state_;
  Prompter& prompter_;
  QWidget* main_window_;
  WindowSettings* window_settings_ = nullptr;
  ReportText report_;
  // What the text area shows before the first report.
  const LineStore design_text_{"TextFeld"};
  // The report's font: the designed one until the user chooses another,
  // which then stays for every showing.
  QFont report_font_;

  QMenuBar* MainMenu_ = nullptr;
  QMenu* Datei_ = nullptr;
  QMenu* Ansicht_ = nullptr;
  QMenu* Bearbeiten_ = nullptr;
  QMenu* Hilfe_ = nullptr;
  QAction* Drucken_ = nullptr;
  QAction* Speichern_ = nullptr;
  QAction* Schliessen_ = nullptr;
  QAction* Symbolleiste_ = nullptr;
  QAction* Schriftart_ = nullptr;
  QAction* Inhalt_ = nullptr;
  QFrame* IconLeiste_ = nullptr;
  QToolButton* ExitButton_ = nullptr;
  QToolButton* DruckButton_ = nullptr;
  QToolButton* SaveButton_ = nullptr;
  QToolButton* FontButton_ = nullptr;
  ReportView* TextFeld_ = nullptr;
};

}  // namespace brenvik
