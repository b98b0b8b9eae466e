// The info window: a borderless panel with the disk picture, the red logo,
// the tagline, the release number and a credit line. Not translated.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QShowEvent;
class QWidget;

namespace brenvik {

class Prompter;
struct ProgramState;

class TInfoForm : public QDialog {
  Q_OBJECT

 public:
  TInfoForm(ProgramState& state, Prompter& prompter, QWidget* main_window);

  // Runs each time the window is shown: puts it at its fixed screen place.
  void FormActivate();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void OkButtonClick();

  // A filled rectangle of the raised frame, drawn behind everything else.
  QWidget* AddShape(const char* name, int left, int top, int width, int height,
                    const QColor& colour);
  // A label without a background of its own, so the picture shows around it.
  QLabel* AddLabel(const char* name, const QString& text, const QFont& font,
                   const QColor& colour);

  QPushButton* OkButton = nullptr;
};

}  // namespace brenvik
