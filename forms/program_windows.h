// The program's windows, created once in this order and kept for the whole
// run: the main window first, then the windows it opens.
#pragma once

#include "forms/hit_list_window.h"
#include "forms/info_window.h"
#include "forms/language_dialog.h"
#include "forms/main_window.h"
#include "forms/result_window.h"
#include "forms/search_dialog.h"

namespace brenvik {

class Prompter;
struct ProgramState;

class ProgramWindows {
 public:
  ProgramWindows(ProgramState& state, Prompter& prompter)
      : HauptForm(state, prompter),
        FindForm(state, prompter, &HauptForm),
        TextForm(state, prompter, &HauptForm),
        InfoForm(state, prompter, &HauptForm),
        CfgForm(state, prompter, &HauptForm),
        HitList(state, prompter, &HauptForm) {
    HauptForm.SetWindows(FindForm, TextForm, InfoForm, CfgForm);
    HauptForm.SetHitList(HitList);
  }

  // Members are built in declaration order and destroyed in reverse, so the
  // dialogs go before the main window that is their parent.
  THauptForm HauptForm;
  TFindForm FindForm;
  TTextForm TextForm;
  TInfoForm InfoForm;
  TCfgForm CfgForm;
  HitListWindow HitList;
};

}  // namespace brenvik
