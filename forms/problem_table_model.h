// The hit list's Problems tab: every image of the search that was not
// searched, not read completely, or showed a message, with its path below the
// base folder and the reason in words, narrowed by the hit list's filter.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "forms/hit_store.h"

namespace brenvik {

class Language;

class ProblemTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column : int { kPath, kReason, kColumnCount };

  // Shows the problems of STORE, which the hit list fills.
  ProblemTableModel(const Language& language, const HitStore& store, QObject* parent = nullptr);

  // Shows what the store holds now: the problems added since, or all anew
  // after the store was emptied.
  void Refresh();
  void LanguageChanged();
  // Shows only the problems in which every blank-separated word of TEXT is
  // found in the path or the reason, with no regard to letter case.
  void SetFilter(const QString& text);
  // The problems of the search, shown or not.
  std::size_t total() const { return seen_; }

  QString CellText(const ProblemImage& problem, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  bool Passes(const ProblemImage& problem) const;
  // Which of the store's problems pass, all anew.
  void RebuildVisible();

  const Language& language_;
  const HitStore& store_;
  QStringList terms_;
  std::size_t seen_ = 0;                // problems of the store looked at
  std::vector<std::uint32_t> visible_;  // those that pass the filter
};

}  // namespace brenvik
