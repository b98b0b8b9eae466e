#include "forms/help_launcher.h"

#include <filesystem>
#include <system_error>

#include "core/text/file_names.h"
#include "core/program_state.h"
#include "core/text/shown_name.h"
#include "forms/prompter.h"

namespace brenvik {

void ZEIGEHILFE(const ProgramState& state, Prompter& prompter, QWidget* parent) {
  const std::string path = state.folders.STAMMPFAD + state.language.Text(TextTable::H_LAB, 3);
  std::error_code error;
  if (!std::filesystem::is_regular_file(PathFromBytes(path), error)) {
    // The path tried goes on a line of its own, so that the user can see where
    // the program looked.
    prompter.ShowError(parent, QString::fromStdString(state.language.Text(TextTable::ERRMSG, 3)) +
                                   QLatin1Char('\n') + QString::fromStdString(ShownName(path)));
    return;
  }
  // The viewer is started through the desktop, never through a shell. Whether
  // it can show the file is its own affair; that none could be started is ours.
  const QString document = QString::fromStdString(path);
  if (!prompter.OpenDocument(document)) {
    prompter.ShowError(parent, QString::fromStdString(state.language.Text(TextTable::ERRMSG, 9)) +
                                   QLatin1Char('\n') + QString::fromStdString(ShownName(path)));
  }
}

}  // namespace brenvik
