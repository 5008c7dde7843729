#pragma once

#include <QByteArray>
#include <QString>

// Overwrites a secret held in memory and empties the holder. Only a buffer that the holder
// owns alone is overwritten: a shared one still belongs to someone else, who must wipe it.
inline void wipeSecret(QByteArray &secret)
{
    if (secret.isDetached()) {
        volatile char *bytes = secret.data();
        for (qsizetype i = 0; i < secret.size(); ++i) {
            bytes[i] = 0;
        }
    }
    secret.clear();
}

inline void wipeSecret(QString &secret)
{
    if (secret.isDetached()) {
        volatile char16_t *units = reinterpret_cast<char16_t *>(secret.data());
        for (qsizetype i = 0; i < secret.size(); ++i) {
            units[i] = 0;
        }
    }
    secret.clear();
}
