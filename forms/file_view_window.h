// One Atari file shown as a view (BASIC listing, text, load segments, hex
// dump) in a monospace font, the view chosen in a box; the view the bytes
// call for is chosen first.
#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace brenvik {

struct OpenImage;
struct ProgramState;

class FileViewWindow : public QWidget {
  Q_OBJECT

 public:
  explicit FileViewWindow(const ProgramState& state, QWidget* parent = nullptr);

  // Shows entry INDEX of IMAGE (a file), named NAME in the caption.
  void ShowEntry(const OpenImage& image, std::size_t index, const QString& name);
  void ApplyLanguage();

  // Shows the view at POSITION of the box (the order of FileViews()).
  void ViewChosen(int position);

  QComboBox* view_box() const { return view_box_; }
  QPlainTextEdit* text() const { return text_; }
  QLabel* note() const { return note_; }

 private:
  const ProgramState& state_;
  std::vector<std::uint8_t> bytes_;
  bool damaged_ = false;
  QString name_;

  QLabel* view_label_ = nullptr;
  QComboBox* view_box_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QLabel* note_ = nullptr;
  QAction* close_ = nullptr;
};

}  // namespace brenvik
