#pragma once

#include <QByteArray>
#include <QJsonValue>

// Compact JSON text of a value, appended to out. Writes what QJsonDocument::toJson(Compact)
// writes, several times faster: offline copies are written on every first-look page.
void appendJson(QByteArray &out, const QJsonValue &value);
[[nodiscard]] QByteArray toJsonText(const QJsonValue &value);
