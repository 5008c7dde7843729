// A phone number as the record editor checks it while the agent types (validateCrmPhone): the
// input is the typed text.
#include "crmformatters.h"
#include "fuzzsupport.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QStringList messages{QStringLiteral("Используйте только цифры и знак +"),
        QStringLiteral("Знак + может быть только в начале номера"),
        QStringLiteral("Российский номер должен содержать 11 цифр"),
        QStringLiteral("Введите полный международный номер"),
        QStringLiteral("Введите 11 цифр, начиная с 7 или 8")};
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> message = validateCrmPhone(text);
    if (message) {
        fuzz::check(messages.contains(*message), "a refusal says one of the editor's messages");
        return 0;
    }
    const QString phone = text.trimmed();
    if (phone.isEmpty()) return 0;
    // An accepted number: digits and the separators an agent types, a plus only in front, and
    // 10 to 15 digits (11 for a Russian one).
    qsizetype digits = 0;
    for (qsizetype i = 0; i < phone.size(); ++i) {
        const QChar c = phone.at(i);
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else {
            fuzz::check(c == u' ' || c == u'(' || c == u')' || c == u'-' || (c == u'+' && i == 0),
                "only digits and separators, a plus only in front");
        }
    }
    fuzz::check(digits >= 10 && digits <= 15, "10 to 15 digits");
    return 0;
}
