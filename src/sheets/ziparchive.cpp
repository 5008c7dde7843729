/*
 * Feeds minizip from a byte array through a table of callbacks that share one ZipSource position.
 * The constructor opens the archive; each read then finds a part by name, inflates it in chunks
 * and charges the bytes to one budget spent across the calls. The first failure is kept: once it
 * is set, later reads return nothing without touching the archive.
 */
#include "ziparchive.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>

// The archive's bytes as minizip's file: reads and seeks within the array.
struct ZipSource {
    const QByteArray &bytes;
    ZPOS64_T position = 0;
};

namespace {

// minizip hands the pointer returned here to the other callbacks as their stream, so returning
// opaque is how they reach the ZipSource. The path is ignored.
voidpf openSource(voidpf opaque, const void *, int)
{
    return opaque;
}

uLong readSource(voidpf, voidpf stream, void *buffer, uLong size)
{
    auto *source = static_cast<ZipSource *>(stream);
    const auto length = ZPOS64_T(source->bytes.size());
    if (source->position >= length) return 0;
    // A request past the end is cut short: with 100 bytes, position 90 and size 64, 10 bytes are
    // copied.
    const auto count = uLong(std::min<ZPOS64_T>(size, length - source->position));
    std::memcpy(buffer, source->bytes.constData() + source->position, count);
    source->position += count;
    return count;
}

uLong writeSource(voidpf, voidpf, const void *, uLong)
{
    return 0;
}

ZPOS64_T tellSource(voidpf, voidpf stream)
{
    return static_cast<ZipSource *>(stream)->position;
}

long seekSource(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto *source = static_cast<ZipSource *>(stream);
    const auto length = ZPOS64_T(source->bytes.size());
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = source->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = length;
        break;
    default:
        return -1;
    }
    // Offsets come from the archive itself: one past the end is refused, not wrapped.
    if (offset > length || base + offset > length) return -1;
    // The end itself is a valid position, where the next read returns 0. With length 100 and
    // position 90, moving on by 20 is refused and the position stays 90.
    source->position = base + offset;
    return 0;
}

int closeSource(voidpf, voidpf)
{
    return 0;
}

int sourceError(voidpf, voidpf)
{
    return 0;
}

} // namespace

ZipArchive::ZipArchive(const QByteArray &bytes, qint64 unpackedBudget)
    : m_source(std::make_unique<ZipSource>(ZipSource{bytes}))
    , m_budget(unpackedBudget)
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openSource;
    functions.zread_file = readSource;
    functions.zwrite_file = writeSource;
    functions.ztell64_file = tellSource;
    functions.zseek64_file = seekSource;
    functions.zclose_file = closeSource;
    functions.zerror_file = sourceError;
    functions.opaque = m_source.get();
    m_zip = unzOpen2_64("", &functions);
    if (!m_zip) m_failure = Failure::NotZip;
}

ZipArchive::~ZipArchive()
{
    // Closing still calls back with the ZipSource, which is alive here because members are
    // released after the destructor's body.
    if (m_zip) unzClose(m_zip);
}

bool ZipArchive::isOpen() const
{
    return m_zip != nullptr;
}

std::optional<QByteArray> ZipArchive::read(const QString &name)
{
    if (!m_zip || m_failure != Failure::None) return std::nullopt;
    // A name that is not found returns nothing but leaves the failure at None, so a caller can
    // tell an absent part from a broken archive and read on.
    const QByteArray stored = name.toUtf8();
    // 1: names compared with their case.
    if (unzLocateFile(m_zip, stored.constData(), 1) != UNZ_OK) return std::nullopt;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        m_failure = Failure::Damaged;
        return std::nullopt;
    }
    if (info.flag & 1U) {
        m_failure = Failure::Encrypted;
        return std::nullopt;
    }
    if (unzOpenCurrentFile(m_zip) != UNZ_OK) {
        m_failure = Failure::Damaged;
        return std::nullopt;
    }
    QByteArray content;
    // The stated size is a hint for the first allocation, never more than the budget allows.
    content.reserve(qsizetype(std::min<ZPOS64_T>(info.uncompressed_size, ZPOS64_T(m_budget))));
    char chunk[64 * 1024];
    for (;;) {
        const int count = unzReadCurrentFile(m_zip, chunk, sizeof chunk);
        if (count < 0) {
            m_failure = Failure::Damaged;
            break;
        }
        if (count == 0) break;
        // Tested before the bytes are kept. With a budget of 100000, a first chunk of 65536 leaves
        // 34464, and a second full chunk ends the read as TooLarge.
        if (count > m_budget) {
            m_failure = Failure::TooLarge;
            break;
        }
        m_budget -= count;
        content.append(chunk, count);
    }
    // Closing checks the checksum of a part read to its end.
    const int closed = unzCloseCurrentFile(m_zip);
    if (m_failure == Failure::None && closed != UNZ_OK) m_failure = Failure::Damaged;
    if (m_failure != Failure::None) return std::nullopt;
    return content;
}
