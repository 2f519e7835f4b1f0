#pragma once
// A keyed digest of a file's bytes (HMAC-SHA-256): only a holder of the key
// can make one that matches a file.
#include <QByteArray>
#include <QString>

// The digest of the file's bytes under key; empty when the file cannot be read.
QByteArray FileMac(const QString& fileName, const QByteArray& key);
