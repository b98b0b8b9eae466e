// Qt's own texts (the buttons and captions of its boxes and dialogs) in the
// program's language.
#pragma once

#include <QTranslator>
#include <string>

namespace brenvik {

class QtTranslations {
 public:
  QtTranslations() = default;
  QtTranslations(const QtTranslations&) = delete;
  QtTranslations& operator=(const QtTranslations&) = delete;

  // Loads Qt's translation for the language CODE ("de", "en") from Qt's
  // translation folder and puts it in force for the whole program; Qt's texts
  // are English without one. The translation goes with this object.
  void Use(const std::string& code);

 private:
  QTranslator translator_;
  std::string code_;  // the language last asked for; empty before the first
  bool installed_ = false;
};

}  // namespace brenvik
