#pragma once
// The calendar grid's cells: column 0 the session labels, columns 1 to 7 the
// days Sunday to Saturday, row 0 the headers. Each cell keeps its text as the
// calendar writes it ("\r\n" included) and whether it belongs to today; the
// today flag only steers how the cell looks.
#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QVector>

struct HomeGridCell {
  QString Text;
  bool Today = false; // a day header or count of today's date: drawn marked

  bool operator==(const HomeGridCell&) const = default;
};

class HomeGridModel : public QAbstractTableModel {
  Q_OBJECT

public:
  enum Role {
    CellTextRole = Qt::UserRole + 1, // the stored text, "\r\n" included
    TodayRole,                       // bool: the cell belongs to today
    TopOffsetRole                    // px from the cell's top to wrapped text; -1 = one centred line
  };

  static inline const QColor FrameColor{0xF2, 0xF2, 0xF9};     // labels and headers
  static inline const QColor TodayColor{0x00, 0x80, 0x80};     // today's day header
  static inline const QColor AfternoonColor{0xF7, 0xFD, 0xFF}; // afternoon data cells

  explicit HomeGridModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // A new size with every cell empty.
  void Reset(int rows, int columns);
  void SetRowCount(int rows);
  // The number of morning sessions: rows beyond it are the afternoon's.
  void SetAMCount(int count);

  HomeGridCell Cell(int column, int row) const;
  // Changing many cells: pass notify false and call CellsChanged once at the end.
  void SetCell(int column, int row, const HomeGridCell& cell, bool notify = true);
  void CellsChanged();

private:
  int rows_ = 0;
  int columns_ = 0;
  int amCount_ = 0;
  QVector<HomeGridCell> cells_; // row-major
};
