#pragma once
// The page area of the main window: shows one page at a time. A page learns
// that it became the shown page from a show event that is not spontaneous (and
// from PageShown); restoring a minimised window sends only spontaneous ones, so
// it is not a new showing.
#include <QPointer>
#include <QStackedWidget>

class TEmbeddedFormPanel : public QStackedWidget {
  Q_OBJECT
public:
  explicit TEmbeddedFormPanel(QWidget* parent = nullptr);

  // Makes page the shown page; the page already shown changes nothing. An empty
  // link leaves the area empty.
  void SetFormLink(QWidget* page);
  QWidget* FormLink() const { return link_; }

signals:
  void PageShown(QWidget* page);

private:
  QWidget* blank_;
  QPointer<QWidget> link_;
};
