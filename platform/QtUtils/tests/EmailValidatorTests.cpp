/*
 * Runs the address validator over a table of texts and the state expected for each. Intermediate
 * means more typing could complete the text, Invalid that it could not.
 */
#include <QtUtils/EmailValidator.h>

#include <gtest/gtest.h>

#include <QValidator>

#include <memory>

namespace Zarvel::Util {
namespace {

TEST(EmailValidatorTest, AcceptsOnlyWholeAddresses) {
    QObject parent;
    QValidator* validator = GetEmailValidator(&parent);
    ASSERT_EQ(validator->parent(), &parent);
    // Sized for the limit: 3 characters of "ab@", 245 of domain and 6 of ".co.uk" make 254; one
    // more letter in front makes 255.
    const auto domain = QString(245, 'd');
    struct Row {
        QString text;
        QValidator::State state;
    };
    const Row rows[] = {
        {"a@b.co", QValidator::Acceptable},
        {"first.last+tag@mail.example.org", QValidator::Acceptable},
        {"a@b", QValidator::Intermediate},
        {"a@", QValidator::Intermediate},
        {"a@b.c", QValidator::Intermediate},
        {"a b@c.d", QValidator::Invalid},
        {"a@b.co ", QValidator::Invalid},
        {"a@@b.co", QValidator::Invalid},
        {"ab@" + domain + ".co.uk", QValidator::Acceptable},   // 254 characters
        {"abc@" + domain + ".co.uk", QValidator::Invalid},     // 255
    };
    for (const Row& row : rows) {
        // validate takes a modifiable reference, so it gets a copy and the row stays intact for
        // the message.
        QString text = row.text;
        int pos = 0;
        EXPECT_EQ(validator->validate(text, pos), row.state) << row.text.toStdString();
    }
}

}  // namespace
}  // namespace Zarvel::Util
