#pragma once

#include "sheettable.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Where the parts of a workbook come from: its zip archive, or parts held in memory.
class WorkbookParts
{
public:
    enum class Failure {
        None,
        NotZip, // no zip directory at all
        Damaged, // a part that does not unpack or fails its checksum
        Encrypted, // a part that needs a password
        TooLarge, // more unpacked than allowed
    };

    WorkbookParts() = default;
    virtual ~WorkbookParts() = default;
    WorkbookParts(const WorkbookParts &) = delete;
    WorkbookParts &operator=(const WorkbookParts &) = delete;

    // The part's bytes; nothing when there is no such part or when it cannot be read (failure()
    // says why). Names are compared as they are stored, case included.
    [[nodiscard]] virtual std::optional<QByteArray> read(const QString &name) = 0;

    [[nodiscard]] virtual Failure failure() const = 0;
};

// The sheet at sheetIndex of the workbook made of these parts, as readXlsx reads it.
[[nodiscard]] SheetReading readWorkbookParts(
    WorkbookParts &parts, qsizetype sheetIndex, const SheetLimits &limits);
