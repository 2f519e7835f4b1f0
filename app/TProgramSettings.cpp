#include "TProgramSettings.h"

#include "Global.h"

#include <QRegularExpression>
#include <QSettings>
#include <QVariant>

#include <limits>

namespace {

const QString Group = QStringLiteral("Global");

// The number of a text that IsInteger accepts, read the way the run time reads
// it: decimal, where a leading zero is no octal mark ("0808" is 808), or
// hexadecimal after "$", "x" or "0x". False when it does not fit an int.
bool IntegerValue(const QString& text, int& value)
{
  if (!IsInteger(text))
    return false;
  QString digits = text.trimmed();
  bool negative = false;
  if (digits.startsWith('+') || digits.startsWith('-')) {
    negative = digits.startsWith('-');
    digits.remove(0, 1);
  }
  int base = 10;
  if (digits.startsWith('$') || digits.startsWith('x', Qt::CaseInsensitive)) {
    base = 16;
    digits.remove(0, 1);
  } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    digits.remove(0, 2);
  }
  bool ok = false;
  const qlonglong number = digits.toLongLong(&ok, base);
  if (!ok)
    return false;
  const qlonglong signedNumber = negative ? -number : number;
  if (signedNumber < std::numeric_limits<int>::min() || signedNumber > std::numeric_limits<int>::max())
    return false;
  value = int(signedNumber);
  return true;
}

// A whole number of the settings file from minimum to maximum, else the
// default: the text must be a decimal number (blanks around it allowed) that
// fits 64 bits, so no value wraps into range.
qint64 SettingNumber(const QVariant& value, qint64 fallback, qint64 minimum, qint64 maximum)
{
  if (!value.isValid() || value.typeId() == QMetaType::QStringList)
    return fallback;
  static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
  const QString text = value.toString().trimmed();
  if (!decimal.match(text).hasMatch())
    return fallback;
  bool ok = false;
  const qlonglong number = text.toLongLong(&ok, 10);
  return ok && number >= minimum && number <= maximum ? number : fallback;
}

} // namespace

TProgramSettings::TProgramSettings(QObject* parent) : QObject(parent) {}

void TProgramSettings::Read(const QString& fileName)
{
  values_ = TConfig();
  QSettings ini(fileName, QSettings::IniFormat);
  ini.beginGroup(Group);
  values_.Port = int(SettingNumber(ini.value(QStringLiteral("Port")), 80, MinPort, MaxPort));
  values_.SessionTimeout =
      int(SettingNumber(ini.value(QStringLiteral("SessionTimeout")), 60, MinSessionTimeout, MaxSessionTimeout));
  // An INI value with commas reads as a list; the name is the whole text.
  const QVariant templateName = ini.value(QStringLiteral("Template"), QStringLiteral("Default"));
  values_.Template =
      templateName.typeId() == QMetaType::QStringList ? templateName.toStringList().join(',') : templateName.toString();
  values_.ActiveServer = int(SettingNumber(ini.value(QStringLiteral("ActiveServer")), 0,
                                           std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  emit Changed();
}

void TProgramSettings::SetPort(int port)
{
  values_.Port = port;
  emit Changed();
}

void TProgramSettings::TakeEdits(const QString& portText, const QString& timeoutText, const QString& templateName)
{
  int value = 0;
  if (IntegerValue(portText, value) && value >= MinPort && value <= MaxPort)
    values_.Port = value;
  if (IntegerValue(timeoutText, value) && value >= MinSessionTimeout && value <= MaxSessionTimeout)
    values_.SessionTimeout = value;
  if (!templateName.isEmpty())
    values_.Template = templateName;
}

bool TProgramSettings::Write(const QString& fileName)
{
  emit EditsWanted();
  QSettings ini(fileName, QSettings::IniFormat);
  ini.beginGroup(Group);
  ini.setValue(QStringLiteral("Port"), values_.Port);
  ini.setValue(QStringLiteral("SessionTimeout"), values_.SessionTimeout);
  ini.setValue(QStringLiteral("Template"), values_.Template);
  ini.setValue(QStringLiteral("ActiveServer"), values_.ActiveServer);
  ini.endGroup();
  ini.sync();
  // The status keeps the first problem met, and an unreadable old file counts
  // as one although it has just been replaced. What the file now holds tells
  // whether the write failed.
  if (ini.status() != QSettings::FormatError)
    return ini.status() == QSettings::NoError;
  QSettings check(fileName, QSettings::IniFormat);
  check.beginGroup(Group);
  return check.value(QStringLiteral("Port")).toString() == QString::number(values_.Port) &&
         check.value(QStringLiteral("SessionTimeout")).toString() == QString::number(values_.SessionTimeout) &&
         check.value(QStringLiteral("ActiveServer")).toString() == QString::number(values_.ActiveServer) &&
         check.status() == QSettings::NoError;
}
