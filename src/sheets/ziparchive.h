#pragma once

#include "workbookparts.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

struct ZipSource;

// Reads named parts of a zip archive held in memory (an .xlsx workbook), with a budget for the
// bytes unpacked: the archive's own sizes are not trusted, every part is counted as it inflates.
class ZipArchive final : public WorkbookParts
{
public:
    // The archive keeps a reference to the bytes: they must outlive it.
    ZipArchive(const QByteArray &bytes, qint64 unpackedBudget);
    ~ZipArchive() override;

    [[nodiscard]] bool isOpen() const;

    [[nodiscard]] std::optional<QByteArray> read(const QString &name) override;
    [[nodiscard]] Failure failure() const override { return m_failure; }

private:
    std::unique_ptr<ZipSource> m_source;
    void *m_zip = nullptr;
    qint64 m_budget = 0;
    Failure m_failure = Failure::None;
};
