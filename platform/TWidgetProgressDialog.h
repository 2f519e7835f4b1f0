#pragma once
// The shared progress dialog: holds the settings, makes a fresh progress window
// over its owner at every showing and frees it when hidden. Showing never blocks.
#include "DialogService.h"
#include "TfrmProgress.h"

#include <QPointer>

class TWidgetProgressDialog : public TProgressDialog {
public:
  TWidgetProgressDialog();
  ~TWidgetProgressDialog() override;

  // The window the progress window is centred over.
  void SetOwner(QWidget* owner) { owner_ = owner; }
  void SetPicture(const QPixmap& picture) { settings_.Picture = picture; }

  void SetMin(int value) override;
  void SetMax(int value) override;
  void SetPosition(int value) override;
  int Min() const override { return settings_.Min; }
  int Max() const override { return settings_.Max; }
  int Position() const override { return settings_.Position; }
  void SetText(const QString& text) override;
  QString Text() const override { return settings_.Text; }
  void Show() override;
  void Hide() override;
  bool Visible() const override;
  void ProcessMessages() override;

  // The open window, or none.
  TfrmProgress* Window() const { return window_; }

private:
  void Release();

  TProgressSettings settings_;
  QPointer<QWidget> owner_;
  QPointer<TfrmProgress> window_;
};
