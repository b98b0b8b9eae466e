#include "forms/problem_table_model.h"

#include <QFile>

#include "core/text/shown_name.h"
#include "forms/hit_list_texts.h"

namespace brenvik {

ProblemTableModel::ProblemTableModel(const Language& language, const HitStore& store,
                                     QObject* parent)
    : QAbstractTableModel(parent), language_(language), store_(store) {}

void ProblemTableModel::Refresh() {
  const std::size_t count = store_.problems.size();
  if (count < shown_) {
    beginResetModel();
    shown_ = count;
    endResetModel();
  } else if (count > shown_) {
    beginInsertRows(QModelIndex(), static_cast<int>(shown_), static_cast<int>(count) - 1);
    shown_ = count;
    endInsertRows();
  }
}

void ProblemTableModel::LanguageChanged() {
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
  if (shown_ > 0) emit dataChanged(index(0, kReason), index(static_cast<int>(shown_) - 1, kReason));
}

QString ProblemTableModel::CellText(const ProblemImage& problem, int column) const {
  if (column == kPath) {
    return QFile::decodeName(QByteArray::fromStdString(ShownName(ProblemPath(store_, problem))));
  }
  if (column == kReason) {
    return ProblemReason(language_, problem.grade, problem.problem, problem.io_code,
                         problem.has_format);
  }
  return QString();
}

int ProblemTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_);
}

int ProblemTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ProblemTableModel::data(const QModelIndex& index, int role) const {
  const auto row = static_cast<std::size_t>(index.row());
  // The store may have been emptied a moment before the next Refresh.
  if (!index.isValid() || role != Qt::DisplayRole || row >= shown_ ||
      row >= store_.problems.size()) {
    return {};
  }
  return CellText(store_.problems[row], index.column());
}

QVariant ProblemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == kPath) return HitListString(language_, kProblemImageColumn);
  if (section == kReason) return HitListString(language_, kReasonColumn);
  return {};
}

}  // namespace brenvik
