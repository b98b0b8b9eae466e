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
  if (count < seen_) {
    beginResetModel();
    RebuildVisible();
    endResetModel();
  } else if (count > seen_) {
    std::vector<std::uint32_t> added;
    for (std::size_t k = seen_; k < count; ++k) {
      if (Passes(store_.problems[k])) added.push_back(static_cast<std::uint32_t>(k));
    }
    seen_ = count;
    if (added.empty()) return;
    const int first = static_cast<int>(visible_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
    visible_.insert(visible_.end(), added.begin(), added.end());
    endInsertRows();
  }
}

void ProblemTableModel::SetFilter(const QString& text) {
  const QStringList terms = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (terms == terms_) return;
  beginResetModel();
  terms_ = terms;
  RebuildVisible();
  endResetModel();
}

void ProblemTableModel::RebuildVisible() {
  seen_ = store_.problems.size();
  visible_.clear();
  for (std::size_t k = 0; k < seen_; ++k) {
    if (Passes(store_.problems[k])) visible_.push_back(static_cast<std::uint32_t>(k));
  }
}

bool ProblemTableModel::Passes(const ProblemImage& problem) const {
  if (terms_.isEmpty()) return true;
  const QString path = CellText(problem, kPath);
  const QString reason = CellText(problem, kReason);
  for (const QString& term : terms_) {
    if (!path.contains(term, Qt::CaseInsensitive) && !reason.contains(term, Qt::CaseInsensitive)) {
      return false;
    }
  }
  return true;
}

void ProblemTableModel::LanguageChanged() {
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
  // The reasons read in the other language now, and a filter on them
  // looks at these words.
  if (!terms_.isEmpty()) {
    beginResetModel();
    RebuildVisible();
    endResetModel();
  } else if (!visible_.empty()) {
    emit dataChanged(index(0, kReason), index(static_cast<int>(visible_.size()) - 1, kReason));
  }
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
  return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int ProblemTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant ProblemTableModel::data(const QModelIndex& index, int role) const {
  const auto row = static_cast<std::size_t>(index.row());
  if (!index.isValid() || role != Qt::DisplayRole || row >= visible_.size()) return {};
  // The store may have been emptied a moment before the next Refresh.
  const std::size_t problem = visible_[row];
  if (problem >= store_.problems.size()) return {};
  return CellText(store_.problems[problem], index.column());
}

QVariant ProblemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == kPath) return HitListString(language_, kProblemImageColumn);
  if (section == kReason) return HitListString(language_, kReasonColumn);
  return {};
}

}  // namespace brenvik
