#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

struct ZipSource;

// Reads named parts of a zip archive held in memory (an .xlsx workbook), with a budget for the
// bytes unpacked: the archive's own sizes are not trusted, every part is counted as it inflates.
class ZipArchive
{
public:
    enum class Failure {
        None,
        NotZip, // no zip directory at all
        Damaged, // a part that does not inflate or fails its checksum
        Encrypted, // a part that needs a password
        TooLarge, // the budget ran out
    };

    // The archive keeps a reference to the bytes: they must outlive it.
    ZipArchive(const QByteArray &bytes, qint64 unpackedBudget);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    [[nodiscard]] bool isOpen() const;

    // The part's bytes; nothing when the archive has no such part or when it cannot be read
    // (failure() says why). Names are compared as they are stored, case included.
    [[nodiscard]] std::optional<QByteArray> read(const QString &name);

    [[nodiscard]] Failure failure() const { return m_failure; }

private:
    std::unique_ptr<ZipSource> m_source;
    void *m_zip = nullptr;
    qint64 m_budget = 0;
    Failure m_failure = Failure::None;
};
