/*
 * Builds a validator that matches typed text against an address pattern, after a length limit.
 */
#include <QtUtils/EmailValidator.h>

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace Zarvel::Util {

namespace {

// The longest address a mail path can carry.
constexpr int kMaxEmailLength = 254;

class EmailValidator : public QRegularExpressionValidator {
public:
    // With Unicode properties on, \w covers letters beyond ASCII too, so the domain may hold them.
    // The last label needs two letters or more.
    explicit EmailValidator(QObject* parent)
        : QRegularExpressionValidator(
              QRegularExpression(QStringLiteral(R"([^\s@]+@[\w-]+(\.[\w-]+)*\.\p{L}{2,})"),
                                 QRegularExpression::UseUnicodePropertiesOption),
              parent) {}

    // Length goes first: 255 characters are Invalid even where the pattern would match.
    State validate(QString& input, int& pos) const override {
        if (input.size() > kMaxEmailLength) {
            return Invalid;
        }
        return QRegularExpressionValidator::validate(input, pos);
    }
};

}  // namespace

QValidator* GetEmailValidator(QObject* parent) { return new EmailValidator(parent); }

}  // namespace Zarvel::Util
