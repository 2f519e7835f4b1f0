/*
 * Stands in for the program's dialog service and answers from queues, showing nothing. Each
 * request is recorded before its answer is chosen, so unscripted ones can be checked too. Open and
 * save dialogs both take from `files`, so its entries must follow the order of both kinds of call.
 */
#include "ScriptedDialogService.h"

// Nested services must end in reverse order, since each puts back the one it found.
ScriptedDialogService::ScriptedDialogService() : previous_(Dialogs()) { SetDialogs(this); }

ScriptedDialogService::~ScriptedDialogService() { SetDialogs(previous_); }

TModalResult ScriptedDialogService::MessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
  messages.append({text, kind, buttons});
  // A message with OK alone uses up no entry of `answers`.
  if (buttons == TMsgDlgButtons::mbOK)
    return TModalResult::mrOk;
  if (answers.empty())
    return TModalResult::mrNo;
  TModalResult answer = answers.front();
  answers.pop_front();
  return answer;
}

bool ScriptedDialogService::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
  inputPrompts.append(prompt);
  inputCaptions.append(caption);
  inputPresets.append(value);
  if (inputs.empty())
    return false;
  Input input = inputs.front();
  inputs.pop_front();
  // A cancelled entry is used up too, but the caller's value stays as it was.
  if (input.ok)
    value = input.text;
  return input.ok;
}

QString ScriptedDialogService::OpenFileName(const QString& title, const QString& filter, const QString& initialDir)
{
  fileTitles.append(title);
  fileFilters.append(filter);
  initialDirs.append(initialDir);
  if (files.empty())
    return {};
  QString f = files.front();
  files.pop_front();
  return f;
}

QString ScriptedDialogService::SaveFileName(const QString& title, const QString& filter, const QString& proposed)
{
  fileTitles.append(title);
  fileFilters.append(filter);
  proposedFiles.append(proposed);
  if (files.empty())
    return {};
  QString f = files.front();
  files.pop_front();
  return f;
}
