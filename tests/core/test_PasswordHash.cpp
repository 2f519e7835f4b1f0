// The stored password form: what verifies against what, fresh salts, and
// stored texts that must never let a login through.
#include "CaseName.h"
#include "PasswordHash.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct VerifyCase {
  std::string name;
  QString Password; // hashed for the stored form
  QString Typed;    // what the login offers
  bool Matches;
};

void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class PasswordHashVerify : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(PasswordHashVerify, TypedAgainstStored)
{
  const VerifyCase& c = GetParam();
  const QString stored = HashPassword(c.Password);
  ASSERT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
  EXPECT_FALSE(stored.contains(c.Password.isEmpty() ? u"\x01"_s : c.Password)); // never the clear text
  EXPECT_EQ(VerifyPassword(stored, c.Typed), c.Matches);
}

const VerifyCase verifyCases[] = {
    {"Same", u"secret-123"_s, u"secret-123"_s, true},
    {"OtherCase", u"secret-123"_s, u"Secret-123"_s, false},
    {"TrailingBlank", u"secret-123"_s, u"secret-123 "_s, false},
    {"Prefix", u"secret-123"_s, u"secret-12"_s, false},
    {"Chinese", u"实验室密码"_s, u"实验室密码"_s, true},
    {"ChineseOther", u"实验室密码"_s, u"实验室密钥"_s, false},
    {"EmptyPassword", QString(), QString(), true},
    {"EmptyAgainstText", QString(), u"x"_s, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PasswordHashVerify, ::testing::ValuesIn(verifyCases), CaseName());

TEST(PasswordHash, StoredFormIsArgon2idWithTheChosenLimits)
{
  const QString stored = HashPassword(u"abc"_s);
  EXPECT_TRUE(stored.startsWith(u"$argon2id$v=19$m=19456,t=2,p=1$"_s)) << stored.toStdString();
}

TEST(PasswordHash, EqualPasswordsGetDifferentSalts)
{
  const QString a = HashPassword(u"same"_s);
  const QString b = HashPassword(u"same"_s);
  EXPECT_NE(a, b);
  EXPECT_TRUE(VerifyPassword(a, u"same"_s));
  EXPECT_TRUE(VerifyPassword(b, u"same"_s));
}

TEST(PasswordHash, StoredTextsThatAreNoHashNeverMatch)
{
  const QString good = HashPassword(u"pw"_s);
  const QString damaged = good.left(good.size() - 4) + u"AAAA"_s;
  for (const QString& stored : {QString(), u"pw"_s, u"$argon2id$"_s, damaged, good.left(20),
                                u"$argon2i$v=19$m=19456,t=2,p=1$c2FsdHNhbHQ$aGFzaA"_s, good + QString(200, u'A')}) {
    EXPECT_FALSE(VerifyPassword(stored, u"pw"_s)) << stored.toStdString();
  }
  // The plain password stored in the clear is no stored form either.
  EXPECT_FALSE(IsPasswordHash(u"pw"_s));
}

} // namespace
