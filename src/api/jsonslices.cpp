#include "jsonslices.h"

#include <cstring>

namespace {

// A forward-only reader over JSON text known to be valid.
class Scanner
{
public:
    explicit Scanner(const QByteArray &text)
        : m_pos(text.constData())
        , m_end(text.constData() + text.size())
    { }

    void skipSpace()
    {
        while (m_pos < m_end
            && (*m_pos == ' ' || *m_pos == '\t' || *m_pos == '\n' || *m_pos == '\r')) {
            ++m_pos;
        }
    }

    bool take(char expected)
    {
        skipSpace();
        if (m_pos < m_end && *m_pos == expected) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // The raw text between the quotes of a key; none when it holds an escape.
    std::optional<QByteArrayView> key()
    {
        skipSpace();
        if (m_pos >= m_end || *m_pos != '"') return std::nullopt;
        const char *start = m_pos + 1;
        if (!skipString()) return std::nullopt;
        const QByteArrayView raw(start, m_pos - 1 - start);
        if (raw.contains('\\')) return std::nullopt;
        return raw;
    }

    // Skips one value and returns its text.
    std::optional<QByteArrayView> value()
    {
        skipSpace();
        const char *start = m_pos;
        if (m_pos >= m_end) return std::nullopt;
        if (*m_pos == '"') {
            if (!skipString()) return std::nullopt;
        } else if (*m_pos == '{' || *m_pos == '[') {
            int depth = 0;
            while (m_pos < m_end) {
                const char c = *m_pos;
                if (c == '"') {
                    if (!skipString()) return std::nullopt;
                    continue;
                }
                ++m_pos;
                if (c == '{' || c == '[') {
                    ++depth;
                } else if ((c == '}' || c == ']') && --depth == 0) {
                    break;
                }
            }
            if (depth != 0) return std::nullopt;
        } else {
            while (m_pos < m_end && *m_pos != ',' && *m_pos != '}' && *m_pos != ']' && *m_pos != ' '
                && *m_pos != '\t' && *m_pos != '\n' && *m_pos != '\r') {
                ++m_pos;
            }
        }
        if (m_pos == start) return std::nullopt;
        return QByteArrayView(start, m_pos - start);
    }

    // Positions the reader on the value of the given key of the object that starts here.
    // False when the key is absent, appears twice, or the object cannot be read.
    bool enterKey(QByteArrayView wanted)
    {
        if (!take('{')) return false;
        const char *found = nullptr;
        skipSpace();
        if (m_pos < m_end && *m_pos != '}') {
            do {
                const std::optional<QByteArrayView> name = key();
                if (!name || !take(':')) return false;
                if (*name == wanted) {
                    if (found) return false;
                    found = m_pos;
                }
                if (!value()) return false;
            } while (take(','));
        }
        if (!take('}') || !found) return false;
        m_pos = found;
        return true;
    }

    std::optional<QList<QByteArrayView>> arrayElements()
    {
        if (!take('[')) return std::nullopt;
        QList<QByteArrayView> elements;
        if (take(']')) return elements;
        do {
            const std::optional<QByteArrayView> element = value();
            if (!element) return std::nullopt;
            elements.append(*element);
        } while (take(','));
        if (!take(']')) return std::nullopt;
        return elements;
    }

private:
    // Moves past the string that starts here, escapes included.
    bool skipString()
    {
        ++m_pos; // the opening quote
        while (m_pos < m_end) {
            const auto *quote = static_cast<const char *>(std::memchr(m_pos, '"', m_end - m_pos));
            if (!quote) return false;
            // The quote closes the string unless an odd number of backslashes precedes it.
            qsizetype backslashes = 0;
            for (const char *p = quote - 1; p >= m_pos && *p == '\\'; --p) {
                ++backslashes;
            }
            m_pos = quote + 1;
            if (backslashes % 2 == 0) return true;
        }
        return false;
    }

    const char *m_pos;
    const char *m_end;
};

} // namespace

std::optional<QList<QByteArrayView>> pageItemSlices(const QByteArray &json)
{
    Scanner scanner(json);
    if (!scanner.enterKey("data") || !scanner.enterKey("items")) {
        return std::nullopt;
    }
    return scanner.arrayElements();
}
