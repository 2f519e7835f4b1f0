#pragma once
// The stored form of a user's password: an Argon2id text that names its own
// algorithm, limits and random salt ("$argon2id$v=19$m=...,t=...,p=1$..."), so
// a stored value stays checkable when the limits change later. The limits
// (two passes over 19 MiB) let a school PC carry twenty logins at once.
// Nothing here logs a password or a stored form.
#include <QByteArray>
#include <QString>

// The stored form of Password (its UTF-8 bytes) with a fresh salt, so two equal
// passwords give different texts. Empty when the library cannot start or runs
// out of memory; callers refuse to store a user then.
QString HashPassword(const QString& Password);

// True when Password matches the stored form; the comparison takes the same time
// however much of the hash agrees. False for an empty or malformed stored form.
bool VerifyPassword(const QString& Stored, const QString& Password);

// True when Text looks like a stored form of this helper (an Argon2id text).
bool IsPasswordHash(const QString& Text);
