// Enter on a push button that has the keyboard focus presses it, as Space
// does, while no button becomes the dialog's default: Enter elsewhere in the
// dialog (in a text field, say) still does nothing of its own.
#pragma once

class QPushButton;

namespace brenvik {

void PressOnEnter(QPushButton& button);

}  // namespace brenvik
