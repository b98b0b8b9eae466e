#include "forms/enter_presses_button.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPushButton>

namespace brenvik {
namespace {

// A button that is not a default button lets Enter pass to its dialog, which
// presses its default button, if any; this filter presses the button itself.
class EnterKeyFilter : public QObject {
 public:
  explicit EnterKeyFilter(QPushButton& button) : QObject(&button), button_(button) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &button_ && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      // The Enter key of the number block comes with the keypad modifier.
      const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
      if (enter && plain) {
        if (button_.isEnabled() && !key->isAutoRepeat()) button_.click();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPushButton& button_;
};

}  // namespace

void PressOnEnter(QPushButton& button) { button.installEventFilter(new EnterKeyFilter(button)); }

}  // namespace brenvik
