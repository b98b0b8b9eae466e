// Opening the help document of the current language.
#pragma once

class QWidget;

namespace brenvik {

class Prompter;
struct ProgramState;

// Opens STAMMPFAD + H_LAB 3 with the desktop's PDF viewer; a missing file
// shows ERRMSG 3 in an error box, a viewer that cannot be started ERRMSG 9,
// each with the file's path on a second line.
void ZEIGEHILFE(const ProgramState& state, Prompter& prompter, QWidget* parent);

}  // namespace brenvik
