// The hit list's Problems tab: every image of the search that was not
// searched, not read completely, or showed a message, with its path below the
// base folder and the reason in words.
#pragma once

#include <QAbstractTableModel>
#include <cstddef>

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

  QString CellText(const ProblemImage& problem, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  const Language& language_;
  const HitStore& store_;
  std::size_t shown_ = 0;
};

}  // namespace brenvik
