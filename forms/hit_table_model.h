// The hit list's table: the rows of a HitStore, narrowed by a filter and
// sorted by any column. The store keeps one compact row per hit; the model
// keeps two index vectors over it (every row in the order in force, and the
// rows that pass the filter) and makes each cell's text when it is asked for.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "forms/hit_store.h"

namespace brenvik {

class Language;

class HitTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column : int { kFolder, kImage, kPath, kName, kSize, kFileSystem, kColumnCount };

  explicit HitTableModel(const Language& language, QObject* parent = nullptr);

  // Forgets every hit: a search of BASE (ending in the separator) begins.
  // The filter and the order stay.
  void Clear(const std::string& base);
  // Adds BATCH's hits and problems; its rows show as the filter and the
  // order in force say.
  void Append(HitStore&& batch);

  const HitStore& store() const { return store_; }
  // The hit shown in row ROW.
  const HitRow& RowAt(int row) const { return store_.rows[visible_[static_cast<std::size_t>(row)]]; }
  // The hits in the list, those given way to a check not counted.
  std::size_t total() const { return store_.rows.size() - superseded_rows_; }
  // The hits shown from the collection index that no check has confirmed yet.
  std::size_t index_rows() const { return index_rows_; }

  // The search has checked every image: what is left of the index's answer
  // was not confirmed (its images are gone or no longer hold the hits) and
  // goes.
  void DropIndexAnswer();

  // Shows only the rows in which every blank-separated word of TEXT is found
  // in one of the columns, with no regard to letter case.
  void SetFilter(const QString& text);
  // The header and the size units follow the language.
  void LanguageChanged();

  // Where shown row ROW lies in the store: it stays while rows are added,
  // sorted or filtered.
  std::uint32_t StoreRowAt(int row) const { return visible_[static_cast<std::size_t>(row)]; }
  // Marks the file of the store's row STORE_ROW as damaged: its name shows a
  // warning sign.
  void MarkDamaged(std::uint32_t store_row);

  // The text COLUMN shows for ROW.
  QString CellText(const HitRow& row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // COLUMN -1 brings back the order in which the search found the hits.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  struct Term {
    QString text;
    std::string upper;         // UTF-8, upper-cased
    bool may_be_size = false;  // only digits, blanks and letters of the units' words
  };
  using TermMask = std::uint64_t;  // a bit per term found

  // Filter: which terms the shared parts of rows hold, from image FIRST and
  // directory FIRST_DIRECTORY on.
  void MatchImages(std::size_t first);
  void MatchDirectories(std::size_t first);
  bool Passes(std::uint32_t row) const;
  // The index's answer for the images KEYS name gives way to the check's.
  void SupersedeChecked(const std::vector<std::string>& keys);
  // An image of the index's answer and its rows, which follow each other.
  struct IndexImage {
    std::uint32_t image;
    std::uint32_t first_row;
    std::uint32_t rows;
  };
  // Marks the answer's rows of the images CONFIRMED names as checked. Gives
  // the rows the batch beginning at FIRST_ROW adds to the checked ones, in
  // the order found: its own rows with those confirmed at their places.
  std::vector<std::uint32_t> ConfirmAnswerRows(const std::vector<HitStore::Confirmed>& confirmed,
                                               std::size_t first_row);
  // Hides the rows of IMAGES, which give way to the check's.
  void HideSupersededRows(const std::vector<IndexImage>& images);
  // Takes the hidden rows out of the store once they are a good part of it
  // (ALWAYS: whatever their number): an answer from the index and its check
  // would otherwise keep every hit twice.
  void DropSupersededRows(bool always);
  void AppendBatch(HitStore&& batch);
  bool RowFromIndex(std::uint32_t row) const {
    return store_.images[store_.rows[row].image].from_index;
  }
  // Whether each term could be part of a size's text, in this language.
  void MarkSizeTerms();
  // Sort: a row's place in the order in force is its key (two numbers
  // compared in turn), then the place it had before, so that rows equal in
  // this column keep their earlier order.
  struct SortItem {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t before;  // place in the earlier order
    std::uint32_t row;
  };
  // Ranks of the shared parts (folders, images, directories) in the column
  // in force; made anew before keys are made.
  void RankParts();
  SortItem KeyOf(std::uint32_t row, std::uint32_t before) const;
  // The rows of ordered_ with their keys, in that order.
  std::vector<SortItem> OrderedItems() const;
  // Rebuilds the shown rows from the ordered ones, keeping the views'
  // selection on the hits that stay.
  void ShowOrderedRows();

  const Language& language_;
  HitStore store_;
  std::vector<std::uint32_t> ordered_;  // every row, in the order in force
  std::vector<std::uint32_t> visible_;  // the rows that pass the filter, in that order
  int sort_column_ = -1;
  Qt::SortOrder sort_order_ = Qt::AscendingOrder;

  std::vector<Term> terms_;
  TermMask all_terms_ = 0;
  std::vector<TermMask> image_terms_;      // per image: folder, image, file system
  std::vector<TermMask> directory_terms_;  // per directory
  std::array<std::array<std::string, 2>, 3> unit_words_;  // upper-cased, per unit: one, many
  std::vector<bool> passes_;               // per row

  std::vector<std::uint32_t> ranks_;

  // The images of the index's answer not yet checked, by CheckedImageKey.
  std::unordered_map<std::string, std::vector<IndexImage>> index_images_;
  // The rows that are not the index's answer (or were confirmed by the
  // check), in the order found: the store's order, but for confirmed rows.
  std::vector<std::uint32_t> found_checked_;
  std::size_t index_rows_ = 0;       // rows of from-index images not superseded
  std::size_t superseded_rows_ = 0;  // rows hidden for good
  std::vector<IndexImage> superseded_;  // where they lie
};

}  // namespace brenvik
