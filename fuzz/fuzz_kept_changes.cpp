// The changes kept on the device, as read back from the secure store (readKeptChanges): the
// input is the stored text. Whatever it holds, reading ends with a list and at most a message,
// and what was read is written and read back the same.
#include "fuzzsupport.h"
#include "keptchange.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString stored = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const KeptChangesReading reading = readKeptChanges(stored);
    QSet<QString> ids;
    for (const KeptChange &change : reading.changes) {
        fuzz::check(!change.id.isEmpty() && !ids.contains(change.id), "one change per id");
        ids.insert(change.id);
        fuzz::check(change.action == KeptChange::Action::Create || !change.recordId.isEmpty(),
            "an edit names its record");
        fuzz::check(change.madeAt.isValid(), "every change has its moment");
    }
    const KeptChangesReading again = readKeptChanges(keptChangesText(reading.changes));
    fuzz::check(again.error.isEmpty() && again.changes == reading.changes,
        "what was read is written and read back the same");
    return 0;
}
