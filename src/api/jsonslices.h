#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The exact text of each element of the array at data.items in a JSON answer that has already
// been parsed successfully. Offline copies are written from these slices, so a page is never
// turned back into JSON text. None when the answer is shaped otherwise (or names a key twice,
// or spells one with escapes): the caller then writes the records itself.
[[nodiscard]] std::optional<QList<QByteArrayView>> pageItemSlices(const QByteArray &json);
