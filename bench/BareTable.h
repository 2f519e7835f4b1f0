#pragma once
// The floor of a page's list: a bare table view of the page's size over a
// model that answers one short text for every cell, reset to a row count and
// repainted. No list can show its rows for less.
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>

class TBareTableModel : public QAbstractTableModel {
public:
  TBareTableModel(int Rows, int Columns) : rows_(Rows), columns_(Columns) {}
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& index, int role) const override
  {
    return index.isValid() && role == Qt::DisplayRole ? QVariant(text_) : QVariant();
  }
  // A new list of Rows rows, as a page's reload hands its model one.
  void Reset(int Rows)
  {
    beginResetModel();
    rows_ = Rows;
    endResetModel();
  }

private:
  int rows_;
  int columns_;
  const QString text_ = QStringLiteral("第12节");
};

struct TBareTable {
  TBareTableModel model;
  QTableView view;

  TBareTable(int Rows, int Columns, const QSize& Size) : model(Rows, Columns)
  {
    view.setModel(&model);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(20);
    view.resize(Size);
    view.show();
    QApplication::processEvents();
  }
  // Reset to Rows rows and painted.
  void Show(int Rows)
  {
    model.Reset(Rows);
    view.viewport()->update();
    QApplication::processEvents();
  }
};
