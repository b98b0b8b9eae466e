#include "forms/hit_table_model.h"

#include <QFile>
#include <QFont>
#include <algorithm>
#include <iterator>
#include <cstring>
#include <numeric>
#include <tuple>
#include <utility>

#include "core/text/shown_name.h"
#include "forms/hit_list_texts.h"
#include "forms/widget_helpers.h"
#include "lang/language_tables.h"

namespace brenvik {
namespace {

constexpr std::size_t kMostTerms = 64;  // a bit each in a TermMask

QString FromBytes(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string UpperUtf8(const QString& text) { return text.toUpper().toStdString(); }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names in the order the folder listing gives them: a-z taken as A-Z, ties
// by the bytes.
bool NameBefore(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t k = 0; k < common; ++k) {
    const char x = UpperAscii(a[k]);
    const char y = UpperAscii(b[k]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// RANKS[k] for each of COUNT values, equal for equal values, in the order
// NAME_OF(k) sorts by NameBefore.
void RankNames(std::size_t count, const std::function<std::string(std::size_t)>& name_of,
               std::vector<std::uint32_t>& ranks) {
  std::vector<std::string> names(count);
  for (std::size_t k = 0; k < count; ++k) names[k] = name_of(k);
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&names](std::uint32_t a, std::uint32_t b) { return NameBefore(names[a], names[b]); });
  ranks.assign(count, 0);
  std::uint32_t rank = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && names[order[k]] != names[order[k - 1]]) ++rank;
    ranks[order[k]] = rank;
  }
}

// A row's shown name, as AtariDisplayName makes it (at most twelve
// characters), as two numbers that compare as its bytes do. It is made
// without building the name: sorting by name makes one for every row.
std::pair<std::uint64_t, std::uint64_t> NameKey(const HitRow& row) {
  const auto showable = [](char c) {
    const unsigned plain = static_cast<unsigned char>(c) & 0x7Fu;
    return plain < 0x20 || plain > 0x7A ? '.' : static_cast<char>(plain);
  };
  char shown[16] = {};
  std::size_t length = 0;
  const auto put = [&](char c) {
    if (c != ' ' && length < sizeof shown) shown[length++] = c;
  };
  const bool blank_first = showable(row.raw_name[0]) == ' ';
  if (blank_first || row.is_directory()) {
    for (char c : row.raw_name) put(showable(c));
    if (!blank_first) {
      put('>');
    } else if (length == 0) {
      shown[length++] = ' ';
    }
  } else {
    for (std::size_t k = 0; k < 8; ++k) put(showable(row.raw_name[k]));
    put('.');
    for (std::size_t k = 8; k < 11; ++k) put(showable(row.raw_name[k]));
  }
  std::uint64_t part[2] = {0, 0};
  for (std::size_t k = 0; k < length; ++k) {
    part[k / 8] |= std::uint64_t{static_cast<unsigned char>(shown[k])} << (8 * (7 - k % 8));
  }
  return {part[0], part[1]};
}

const char* FileSystemName(const HitImage& image) { return image.file_system_name.c_str(); }

}  // namespace

HitTableModel::HitTableModel(const Language& language, QObject* parent)
    : QAbstractTableModel(parent), language_(language) {
  LanguageChanged();
}

void HitTableModel::Clear(const std::string& base) {
  beginResetModel();
  store_ = HitStore();
  store_.base = base;
  // The memory goes back at once, not at the next search's end.
  std::vector<std::uint32_t>().swap(ordered_);
  std::vector<std::uint32_t>().swap(visible_);
  std::vector<std::uint32_t>().swap(found_checked_);
  std::vector<TermMask>().swap(image_terms_);
  std::vector<TermMask>().swap(directory_terms_);
  std::vector<bool>().swap(passes_);
  std::vector<std::uint32_t>().swap(ranks_);
  index_images_.clear();
  index_rows_ = 0;
  superseded_rows_ = 0;
  std::vector<IndexImage>().swap(superseded_);
  MatchDirectories(0);  // the root
  endResetModel();
}

void HitTableModel::Append(HitStore&& batch) {
  AppendBatch(std::move(batch));
  DropSupersededRows(false);
}

void HitTableModel::AppendBatch(HitStore&& batch) {
  const std::size_t first_row = store_.rows.size();
  const std::size_t first_image = store_.images.size();
  const std::size_t first_directory = store_.directories.size();
  const std::vector<std::string> checked = std::move(batch.checked);
  const std::vector<HitStore::Confirmed> confirmed = std::move(batch.confirmed);
  store_.Append(std::move(batch));
  // The answer's images with their rows, which the collector adds together.
  IndexImage* span = nullptr;
  for (std::size_t k = first_row; k < store_.rows.size(); ++k) {
    const auto row = static_cast<std::uint32_t>(k);
    if (!RowFromIndex(row)) continue;
    ++index_rows_;
    const std::uint32_t image = store_.rows[k].image;
    if (span == nullptr || span->image != image) {
      const HitImage& shown = store_.images[image];
      std::vector<IndexImage>& same =
          index_images_[CheckedImageKey(store_.folders[shown.folder], shown.file_name)];
      same.push_back({image, row, 0});
      span = &same.back();
    }
    ++span->rows;
  }
  // The check's rows of these images are among the new ones or came before.
  if (!checked.empty()) SupersedeChecked(checked);
  const std::size_t rows = store_.rows.size();
  const auto is_checked = [this](std::uint32_t row) { return !RowFromIndex(row); };
  // In the order found, the rows checked so far end where the answer's
  // begin; taken before confirmed rows change sides.
  std::size_t checked_end = 0;
  std::vector<std::uint32_t> now_checked;  // with confirmations: this batch's checked rows in order
  if (!confirmed.empty()) {
    if (sort_column_ < 0) {
      checked_end = static_cast<std::size_t>(
          std::partition_point(ordered_.begin(), ordered_.end(), is_checked) - ordered_.begin());
    }
    now_checked = ConfirmAnswerRows(confirmed, first_row);
  }
  if (rows == first_row && now_checked.empty()) return;

  MatchImages(first_image);
  MatchDirectories(first_directory);
  passes_.resize(rows, true);
  if (!terms_.empty()) {
    for (std::size_t row = first_row; row < rows; ++row) {
      passes_[row] = Passes(static_cast<std::uint32_t>(row));
    }
  }
  std::vector<std::uint32_t> added(rows - first_row);
  std::iota(added.begin(), added.end(), static_cast<std::uint32_t>(first_row));
  // The checked rows in the order found, for a return to that order.
  if (!now_checked.empty()) {
    found_checked_.insert(found_checked_.end(), now_checked.begin(), now_checked.end());
  } else if (!added.empty() && !RowFromIndex(added.front())) {
    found_checked_.insert(found_checked_.end(), added.begin(), added.end());
  }

  if (sort_column_ < 0 && !now_checked.empty()) {
    // The rows confirmed leave the answer's part and join the checked ones,
    // in the order found with this batch's own rows.
    std::vector<std::uint32_t> ordered;
    ordered.reserve(ordered_.size() + added.size());
    ordered.insert(ordered.end(), ordered_.begin(),
                   ordered_.begin() + static_cast<std::ptrdiff_t>(checked_end));
    ordered.insert(ordered.end(), now_checked.begin(), now_checked.end());
    std::copy_if(ordered_.begin() + static_cast<std::ptrdiff_t>(checked_end), ordered_.end(),
                 std::back_inserter(ordered), [this](std::uint32_t row) { return RowFromIndex(row); });
    ordered_ = std::move(ordered);
    ShowOrderedRows();
    return;
  }
  if (sort_column_ < 0) {
    // In the order found, as during most searches. What is left of the
    // index's answer is for images the check has not reached yet, so the
    // check's rows go before it; the answer's own rows go at the end.
    const bool from_index = RowFromIndex(static_cast<std::uint32_t>(first_row));
    const auto order_at =
        from_index ? ordered_.end() : std::partition_point(ordered_.begin(), ordered_.end(), is_checked);
    ordered_.insert(order_at, added.begin(), added.end());
    std::vector<std::uint32_t> shown;
    for (std::uint32_t row : added) {
      if (passes_[row]) shown.push_back(row);
    }
    if (shown.empty()) return;
    const auto visible_at =
        from_index ? visible_.end() : std::partition_point(visible_.begin(), visible_.end(), is_checked);
    const int at = static_cast<int>(visible_at - visible_.begin());
    beginInsertRows(QModelIndex(), at, at + static_cast<int>(shown.size()) - 1);
    visible_.insert(visible_.begin() + at, shown.begin(), shown.end());
    endInsertRows();
    return;
  }
  // In sorted order: the new rows are sorted and merged in.
  RankParts();
  std::vector<SortItem> items = OrderedItems();
  const std::size_t middle = items.size();
  for (std::uint32_t row : added) {
    items.push_back(KeyOf(row, static_cast<std::uint32_t>(items.size())));
  }
  const auto by_key = [](const SortItem& a, const SortItem& b) {
    return std::tie(a.high, a.low, a.before) < std::tie(b.high, b.low, b.before);
  };
  std::sort(items.begin() + static_cast<std::ptrdiff_t>(middle), items.end(), by_key);
  std::inplace_merge(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(middle),
                     items.end(), by_key);
  ordered_.resize(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) ordered_[k] = items[k].row;
  ShowOrderedRows();
}

void HitTableModel::SetFilter(const QString& text) {
  terms_.clear();
  for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (terms_.size() == kMostTerms) break;
    terms_.push_back({word, UpperUtf8(word)});
  }
  all_terms_ = terms_.size() == kMostTerms ? ~TermMask{0} : (TermMask{1} << terms_.size()) - 1;
  MarkSizeTerms();
  MatchImages(0);
  MatchDirectories(0);
  for (std::size_t row = 0; row < store_.rows.size(); ++row) {
    passes_[row] = Passes(static_cast<std::uint32_t>(row));
  }
  ShowOrderedRows();
}

void HitTableModel::LanguageChanged() {
  const SizeUnit units[] = {SizeUnit::kBytes, SizeUnit::kSectors, SizeUnit::kBlocks};
  for (SizeUnit unit : units) {
    auto& words = unit_words_[static_cast<std::size_t>(unit)];
    words[0] = UpperUtf8(SizeUnitWord(language_, unit, 1));
    words[1] = UpperUtf8(SizeUnitWord(language_, unit, 2));
  }
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
  if (!visible_.empty()) {
    emit dataChanged(index(0, kSize), index(static_cast<int>(visible_.size()) - 1, kSize));
  }
  // A filter on a size's unit now looks for the words of this language.
  if (!terms_.empty()) {
    MarkSizeTerms();
    for (std::size_t row = 0; row < store_.rows.size(); ++row) {
      passes_[row] = Passes(static_cast<std::uint32_t>(row));
    }
    ShowOrderedRows();
  }
}

void HitTableModel::MarkSizeTerms() {
  std::string size_letters = "0123456789 ";
  for (const auto& words : unit_words_) size_letters += words[0] + words[1];
  for (Term& term : terms_) {
    term.may_be_size = term.upper.find_first_not_of(size_letters) == std::string::npos;
  }
}

void HitTableModel::MatchImages(std::size_t first) {
  image_terms_.resize(store_.images.size());
  for (std::size_t k = first; k < store_.images.size(); ++k) {
    TermMask found = 0;
    if (!terms_.empty()) {
      const HitImage& image = store_.images[k];
      const QString texts[] = {FromBytes(ShownFolderLine(store_, image.folder)),
                               FromBytes(ShownName(ImageName(image))),
                               QString::fromLatin1(FileSystemName(image))};
      for (std::size_t t = 0; t < terms_.size(); ++t) {
        for (const QString& text : texts) {
          if (text.contains(terms_[t].text, Qt::CaseInsensitive)) found |= TermMask{1} << t;
        }
      }
    }
    image_terms_[k] = found;
  }
}

void HitTableModel::MatchDirectories(std::size_t first) {
  directory_terms_.resize(store_.directories.size());
  for (std::size_t k = first; k < store_.directories.size(); ++k) {
    TermMask found = 0;
    if (!terms_.empty()) {
      std::string upper = store_.directories[k];
      for (char& c : upper) c = UpperAscii(c);
      for (std::size_t t = 0; t < terms_.size(); ++t) {
        if (upper.find(terms_[t].upper) != std::string::npos) found |= TermMask{1} << t;
      }
    }
    directory_terms_[k] = found;
  }
}

std::vector<std::uint32_t> HitTableModel::ConfirmAnswerRows(
    const std::vector<HitStore::Confirmed>& confirmed, std::size_t first_row) {
  std::vector<std::uint32_t> in_order;
  const std::size_t end = store_.rows.size();
  std::size_t next = first_row;
  for (const HitStore::Confirmed& image : confirmed) {
    for (const std::size_t until = std::min(end, first_row + image.rows_before); next < until; ++next) {
      in_order.push_back(static_cast<std::uint32_t>(next));
    }
    const auto found = index_images_.find(image.key);
    if (found == index_images_.end()) continue;
    for (const IndexImage& span : found->second) {
      store_.images[span.image].from_index = false;
      index_rows_ -= span.rows;
      for (std::uint32_t row = span.first_row; row < span.first_row + span.rows; ++row) {
        in_order.push_back(row);
      }
    }
    index_images_.erase(found);
  }
  for (; next < end; ++next) in_order.push_back(static_cast<std::uint32_t>(next));
  return in_order;
}

void HitTableModel::SupersedeChecked(const std::vector<std::string>& keys) {
  if (index_images_.empty()) return;
  std::vector<IndexImage> images;
  for (const std::string& key : keys) {
    const auto found = index_images_.find(key);
    if (found == index_images_.end()) continue;
    images.insert(images.end(), found->second.begin(), found->second.end());
    index_images_.erase(found);
  }
  HideSupersededRows(images);
}

void HitTableModel::DropIndexAnswer() {
  std::vector<IndexImage> images;
  for (const auto& [key, indexes] : index_images_) {
    images.insert(images.end(), indexes.begin(), indexes.end());
  }
  index_images_.clear();
  HideSupersededRows(images);
  DropSupersededRows(true);
}

void HitTableModel::HideSupersededRows(const std::vector<IndexImage>& images) {
  if (images.empty()) return;
  // Each image gives way once: it has left index_images_.
  for (const IndexImage& each : images) {
    store_.images[each.image].superseded = true;
    for (std::uint32_t row = each.first_row; row < each.first_row + each.rows; ++row) {
      if (row < passes_.size()) passes_[row] = false;
    }
    index_rows_ -= each.rows;
    superseded_rows_ += each.rows;
    superseded_.push_back(each);
  }
  ShowOrderedRows();
}

void HitTableModel::DropSupersededRows(bool always) {
  // An eighth: the store then holds at most that much more than its hits,
  // and each hit is moved a few times during a check of the whole answer.
  constexpr std::size_t kShareOfRows = 8;
  if (superseded_rows_ == 0 || (!always && superseded_rows_ * kShareOfRows < store_.rows.size())) {
    return;
  }
  std::sort(superseded_.begin(), superseded_.end(),
            [](const IndexImage& a, const IndexImage& b) { return a.first_row < b.first_row; });
  // The rows that stay move down by the hidden rows before them.
  std::vector<std::uint32_t> removed_before(superseded_.size() + 1, 0);
  for (std::size_t k = 0; k < superseded_.size(); ++k) {
    removed_before[k + 1] = removed_before[k] + superseded_[k].rows;
  }
  const auto new_index = [this, &removed_before](std::uint32_t row) {
    const auto after = std::upper_bound(
        superseded_.begin(), superseded_.end(), row,
        [](std::uint32_t value, const IndexImage& span) { return value < span.first_row; });
    return row - removed_before[static_cast<std::size_t>(after - superseded_.begin())];
  };
  // The hidden rows are in the order in force too, never among those shown.
  ordered_.erase(std::remove_if(ordered_.begin(), ordered_.end(),
                                [this](std::uint32_t row) {
                                  return store_.images[store_.rows[row].image].superseded;
                                }),
                 ordered_.end());
  for (std::uint32_t& row : ordered_) row = new_index(row);
  for (std::uint32_t& row : visible_) row = new_index(row);
  for (std::uint32_t& row : found_checked_) row = new_index(row);
  for (auto& [key, images] : index_images_) {
    for (IndexImage& image : images) image.first_row = new_index(image.first_row);
  }
  // The store's rows and their filter marks, in place: the vectors keep their
  // room for the rows still to come.
  std::deque<HitRow>& rows = store_.rows;
  passes_.resize(rows.size(), true);
  std::size_t out = 0;
  std::size_t in = 0;
  const auto keep_until = [&](std::size_t end) {
    for (; in < end; ++in, ++out) {
      rows[out] = rows[in];
      passes_[out] = passes_[in];
    }
  };
  for (const IndexImage& span : superseded_) {
    keep_until(span.first_row);
    in = span.first_row + span.rows;
  }
  keep_until(rows.size());
  rows.resize(out);
  passes_.resize(out);
  superseded_rows_ = 0;
  superseded_.clear();
}

bool HitTableModel::Passes(std::uint32_t index) const {
  const HitRow& row = store_.rows[index];
  if (store_.images[row.image].superseded) return false;
  TermMask found = image_terms_[row.image] | directory_terms_[row.directory];
  if (found == all_terms_) return true;
  // Names and sizes are Atari text (ASCII); the unit's word may not be. The
  // size's text is made only for a term that could be part of it.
  std::string name = RowName(row);
  for (char& c : name) c = UpperAscii(c);
  std::string size;
  for (std::size_t t = 0; t < terms_.size(); ++t) {
    const TermMask bit = TermMask{1} << t;
    if ((found & bit) != 0) continue;
    const Term& term = terms_[t];
    if (name.find(term.upper) != std::string::npos) continue;
    if (!term.may_be_size) return false;
    if (size.empty()) {
      size = std::to_string(row.size) + ' ' +
             unit_words_[static_cast<std::size_t>(row.unit())][row.size == 1 ? 0 : 1];
    }
    if (size.find(term.upper) == std::string::npos) return false;
  }
  return true;
}

void HitTableModel::sort(int column, Qt::SortOrder order) {
  if (column >= kColumnCount) return;
  // The rows are kept in the order in force as they come: asked again for
  // it (as the view does when its sort indicator moves), there is nothing to do.
  if (column == sort_column_ && (column < 0 || order == sort_order_)) return;
  sort_column_ = column;
  sort_order_ = order;
  if (column < 0) {
    std::vector<std::uint32_t>().swap(ranks_);
    // As Append keeps it: the checked rows in the order found, then what is
    // left of the index's answer.
    ordered_ = found_checked_;
    for (std::uint32_t row = 0; row < store_.rows.size(); ++row) {
      if (RowFromIndex(row)) ordered_.push_back(row);
    }
  } else {
    // The keys are made once and sorted in one block of memory: comparing
    // rows through their parts would take several times as long.
    RankParts();
    std::vector<SortItem> items = OrderedItems();
    std::sort(items.begin(), items.end(), [](const SortItem& a, const SortItem& b) {
      return std::tie(a.high, a.low, a.before) < std::tie(b.high, b.low, b.before);
    });
    for (std::size_t k = 0; k < items.size(); ++k) ordered_[k] = items[k].row;
  }
  ShowOrderedRows();
}

void HitTableModel::RankParts() {
  switch (sort_column_) {
    case kFolder:
      RankNames(store_.folders.size(),
                [this](std::size_t k) { return ShownFolderLine(store_, static_cast<std::uint32_t>(k)); },
                ranks_);
      break;
    case kImage:
      RankNames(store_.images.size(),
                [this](std::size_t k) { return ShownName(ImageName(store_.images[k])); }, ranks_);
      break;
    case kPath:
      RankNames(store_.directories.size(), [this](std::size_t k) { return store_.directories[k]; },
                ranks_);
      break;
    case kFileSystem:
      RankNames(store_.images.size(),
                [this](std::size_t k) { return std::string(FileSystemName(store_.images[k])); },
                ranks_);
      break;
    default:
      std::vector<std::uint32_t>().swap(ranks_);
      break;
  }
}

HitTableModel::SortItem HitTableModel::KeyOf(std::uint32_t index, std::uint32_t before) const {
  const HitRow& row = store_.rows[index];
  SortItem item{0, 0, before, index};
  switch (sort_column_) {
    case kFolder: item.high = ranks_[store_.images[row.image].folder]; break;
    case kImage:
    case kFileSystem: item.high = ranks_[row.image]; break;
    case kPath: item.high = ranks_[row.directory]; break;
    case kName: std::tie(item.high, item.low) = NameKey(row); break;
    case kSize:
      // By unit first: sizes in bytes and in KiB blocks are lengths and
      // compare by their bytes; sectors are counted apart, after them, as
      // a sector's length depends on its disk.
      if (row.unit() == SizeUnit::kSectors) {
        item.high = 1;
        item.low = row.size;
      } else {
        item.high = 0;
        item.low = row.unit() == SizeUnit::kBlocks ? std::uint64_t{row.size} * 1024 : row.size;
      }
      break;
    default: break;
  }
  // Descending: the keys turned round; rows of equal keys keep their order.
  if (sort_order_ == Qt::DescendingOrder) {
    item.high = ~item.high;
    item.low = ~item.low;
  }
  return item;
}

std::vector<HitTableModel::SortItem> HitTableModel::OrderedItems() const {
  std::vector<SortItem> items;
  items.reserve(store_.rows.size());
  for (std::size_t k = 0; k < ordered_.size(); ++k) {
    items.push_back(KeyOf(ordered_[k], static_cast<std::uint32_t>(k)));
  }
  return items;
}

void HitTableModel::ShowOrderedRows() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<std::uint32_t> rows_before;
  rows_before.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& index : before) {
    rows_before.push_back(visible_[static_cast<std::size_t>(index.row())]);
  }

  visible_.clear();
  for (std::uint32_t row : ordered_) {
    if (passes_[row]) visible_.push_back(row);
  }
  visible_.shrink_to_fit();

  if (!before.isEmpty()) {
    std::vector<int> shown_at(store_.rows.size(), -1);
    for (std::size_t k = 0; k < visible_.size(); ++k) shown_at[visible_[k]] = static_cast<int>(k);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
      const int at = shown_at[rows_before[static_cast<std::size_t>(k)]];
      after << (at < 0 ? QModelIndex() : index(at, before[k].column()));
    }
    changePersistentIndexList(before, after);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString HitTableModel::CellText(const HitRow& row, int column) const {
  const HitImage& image = store_.images[row.image];
  switch (column) {
    case kFolder: return FromBytes(ShownFolderLine(store_, image.folder));
    case kImage: return FromBytes(ShownName(ImageName(image)));
    case kPath: return QString::fromLatin1(store_.directories[row.directory]);
    case kName: return QString::fromLatin1(RowName(row));
    case kSize: return SizeText(language_, row.size, row.unit());
    case kFileSystem: return QString::fromLatin1(FileSystemName(image));
    default: return QString();
  }
}

int HitTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int HitTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

void HitTableModel::MarkDamaged(std::uint32_t store_row) {
  if (store_row >= store_.rows.size()) return;
  store_.rows[store_row].kind |= HitRow::kDamagedBit;
  if (!visible_.empty()) emit dataChanged(index(0, kName), index(rowCount() - 1, kName));
}

QVariant HitTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || static_cast<std::size_t>(index.row()) >= visible_.size()) return {};
  if (role == Qt::DisplayRole) return CellText(RowAt(index.row()), index.column());
  if (index.column() == kName && RowAt(index.row()).damaged()) {
    if (role == Qt::DecorationRole) return DamagedMark();
    if (role == Qt::ToolTipRole) return HitListString(language_, kDamagedMark);
  }
  if (role == Qt::TextAlignmentRole && index.column() == kSize) {
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  }
  // Hits from the index show in italics until the search has checked them.
  if (RowFromIndex(visible_[static_cast<std::size_t>(index.row())])) {
    if (role == Qt::FontRole) {
      QFont font;
      font.setItalic(true);
      return font;
    }
    if (role == Qt::ToolTipRole) return HitListString(language_, kFromIndexTip);
  }
  return {};
}

QVariant HitTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static constexpr int kTitles[kColumnCount] = {kFolderColumn, kImageColumn, kPathColumn,
                                                kNameColumn,   kSizeColumn,  kFileSystemColumn};
  if (section < 0 || section >= kColumnCount) return {};
  return HitListString(language_, kTitles[section]);
}

}  // namespace brenvik
