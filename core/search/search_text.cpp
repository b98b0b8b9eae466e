#include "core/search/search_text.h"

#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

constexpr std::size_t kCheckedLength = 12;

// The field and the re-entrant change handler: every change the handler makes
// runs the handler again on the new text before the interrupted run goes on.
class FindField {
 public:
  explicit FindField(const std::string& text) { result_.text = text; }

  SearchInputCheck Check() {
    Changed();
    return result_;
  }

 private:
  void Set(const std::string& text) {
    if (text == result_.text) return;  // an unchanged text is no change
    result_.text = text;
    Changed();
  }

  void UpdateCaretAndButton(const std::string& ZK) {
    result_.caret = std::min(ZK.size(), result_.text.size());
    result_.find_enabled = !ENTFLEER(result_.text).empty();
  }

  void Changed() {
    if (result_.text.find('?') != std::string::npos) {
      result_.errors.push_back(1);
      Set(std::string());
      return;
    }
    const std::string ZK = ENTFLEER(result_.text).substr(0, kCheckedLength);
    if (!ZK.empty() && ZK[0] == '.') {
      result_.errors.push_back(2);
      Set(std::string());
      return;
    }
    if (ZK.find("..") != std::string::npos) Set(ZK.substr(0, ZK.size() - 1));
    UpdateCaretAndButton(ZK);
    if (ZK.find("**") != std::string::npos) Set(ZK.substr(0, ZK.size() - 1));
    UpdateCaretAndButton(ZK);
  }

  SearchInputCheck result_;
};

}  // namespace

SearchInputCheck EditFindChange(const std::string& field_text) {
  return FindField(field_text).Check();
}

std::string CompleteSearchText(const std::string& field_text) {
  std::string text = ENTFLEER(field_text);
  const auto dot = text.find('.');
  if (dot == std::string::npos) {
    text += ".*";
  } else if (dot + 1 == text.size()) {
    text.pop_back();
    text += ".*";
  }
  return text;
}

std::string SUCHTXT(const std::string& completed_text) {
  return AsciiUpperCase(completed_text);
}

}  // namespace brenvik
