#pragma once
// The dialog service for tests: every message is recorded, and answers come
// from queues the test fills beforehand. An unscripted question answers No,
// an unscripted input or file choice answers "cancelled".
#include "DialogService.h"

#include <QList>
#include <QString>
#include <deque>

struct ScriptedMessage {
  QString text;
  TMsgDlgType kind;
  TMsgDlgButtons buttons;
};

class ScriptedProgress : public TProgressDialog {
public:
  void SetMin(int value) override { min = value; }
  void SetMax(int value) override { max = value; }
  void SetPosition(int value) override { position = value; }
  int Min() const override { return min; }
  int Max() const override { return max; }
  int Position() const override { return position; }
  void SetText(const QString& value) override { text = value; }
  QString Text() const override { return text; }
  void Show() override
  {
    visible = true;
    ++shows;
  }
  void Hide() override
  {
    visible = false;
    ++hides;
  }
  bool Visible() const override { return visible; }
  void ProcessMessages() override { ++processed; }

  int min = 0, max = 100, position = 0;
  QString text;
  bool visible = false;
  int shows = 0, hides = 0, processed = 0;
};

class ScriptedDialogService : public TDialogService {
public:
  // Installs itself as the program's dialog service for its lifetime.
  ScriptedDialogService();
  ~ScriptedDialogService() override;

  TModalResult MessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  QString OpenFileName(const QString& title, const QString& filter, const QString& initialDir) override;
  QString SaveFileName(const QString& title, const QString& filter, const QString& proposed) override;
  TProgressDialog& Progress() override { return progress; }

  // Answers for Yes/No questions, in order.
  std::deque<TModalResult> answers;
  // Inputs: nullopt-like cancel is an entry with ok == false.
  struct Input {
    bool ok;
    QString text;
  };
  std::deque<Input> inputs;
  std::deque<QString> files; // for open and save dialogs; empty text = cancelled

  QList<ScriptedMessage> messages;
  QList<QString> inputPrompts;
  QList<QString> inputCaptions;
  QList<QString> inputPresets; // the text each input box opened with
  QList<QString> fileTitles;
  QList<QString> fileFilters; // of open and save dialogs, in order
  QList<QString> initialDirs; // of open dialogs
  QList<QString> proposedFiles;
  ScriptedProgress progress;

  QString LastText() const { return messages.isEmpty() ? QString() : messages.last().text; }

private:
  TDialogService* previous_;
};
