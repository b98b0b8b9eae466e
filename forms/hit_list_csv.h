// The hit list as CSV: UTF-8, a header row, then the rows as the list shows
// them (filtered and in its order), each with its folder's full path, its
// image, its path inside the image, its name, its size and the size's unit,
// and the file system. Fields holding a comma, a quote or a line break are
// quoted; lines end in CR LF.
#pragma once

#include <string>

namespace brenvik {

class HitTableModel;
class Language;

std::string HitListCsv(const HitTableModel& model, const Language& language);

}  // namespace brenvik
