#pragma once
// The small frameless progress window: a picture, an optional status text and a
// bar on a blue gradient. It is never used directly; the shared progress dialog
// makes a fresh one for every showing, passes its settings to Setup and frees
// it again when hidden.
#include <QDialog>
#include <QPixmap>
#include <functional>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

struct TProgressSettings {
  QString Caption;
  QString Text;
  int Min = 0;
  int Max = 100;
  int Position = 0;
  bool Smooth = false;
  QPixmap Picture;
  bool Transparent = true;
  int Interval = 200;
  bool ShowCancel = false;
};

class TfrmProgress : public QDialog {
  Q_OBJECT
public:
  // Called at each timer step with the current values, which it may change.
  using TProgressEvent = std::function<void(TProgressSettings& values, bool& Continue)>;
  using TCancelEvent = std::function<void()>;

  explicit TfrmProgress(QWidget* parent = nullptr);

  void Setup(const TProgressSettings& settings, TProgressEvent onProgress, TCancelEvent onCancel);
  void ArrangeControls();
  // One timer step; answers whether the window goes on.
  bool DoProgress();

  // Setting range, position or text while the window is open updates it at once.
  void SetRange(int min, int max);
  void SetPosition(int position);
  void SetText(const QString& text);
  bool Cancelled() const { return FCancelled; }

  QLabel* imProgress;
  QLabel* lblStatus;
  QProgressBar* pbProgress;
  QPushButton* btnCancel;
  QTimer* tmProgress;
  QAction* Action1;

protected:
  void paintEvent(QPaintEvent* event) override; // FormPaint
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void tmProgressTimer();
  void btnCancelClick();
  void Action1Execute();
  void CloseWith(int result);

  TProgressSettings values_;
  TProgressEvent FOnProgress;
  TCancelEvent FOnCancel;
  bool FCancelled = false;
  bool FShowCancel = false;
  bool closing_ = false;
};
