/*
 * Turns raw readings into the benchmarks' figures: percentiles and intervals from lists, memory
 * from /proc and glibc's malloc_info report, start-up time from a child process's output. The
 * functions keep no state between calls, and a reading that cannot be had comes back as a marked
 * value such as -1 or "?". The waiting helpers run nested event loops, so timers and queued slots
 * of the calling thread are served meanwhile.
 */
#include "benchmeasures.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace BenchMeasures {

double percentile(QList<double> values, double fraction)
{
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    // The rank is a position between sorted neighbours: for 10, 20, 30, 40 and fraction 0.5 it is
    // 1.5, which gives 20 + (30 - 20) * 0.5 = 25. The fraction must lie within 0 to 1, or at() is
    // asked for an index out of range.
    const double rank = fraction * double(values.size() - 1);
    const auto lower = static_cast<qsizetype>(std::floor(rank));
    const auto upper = static_cast<qsizetype>(std::ceil(rank));
    return values.at(lower) + (values.at(upper) - values.at(lower)) * (rank - double(lower));
}

Resident residentSplit()
{
    Resident resident;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return resident;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // "VmRSS:	  123456 kB"
        const qsizetype colon = line.indexOf(':');
        const QByteArray key = line.left(colon);
        qint64 *field = key == "VmRSS" ? &resident.total
            : key == "RssAnon"         ? &resident.anonymous
            : key == "RssFile"         ? &resident.files
            : key == "RssShmem"        ? &resident.shared
                                       : nullptr;
        // After the colon come padding, the number and its unit; trimming and cutting at the space
        // leaves 123456. A field the kernel does not list stays -1.
        if (field) *field = line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return resident;
}

namespace {

// The number in attribute="…" of the first element at or after from that carries it, or -1.
qint64 attributeNumber(const QByteArray &xml, qsizetype from, qsizetype to, const QByteArray &tag)
{
    const qsizetype at = xml.indexOf(tag, from);
    if (at < 0 || at >= to) return -1;
    const qsizetype sizeAt = xml.indexOf("size=\"", at);
    if (sizeAt < 0) return -1;
    // Steps over the six characters of size=" to the first digit.
    const qsizetype start = sizeAt + 6;
    return xml.mid(start, xml.indexOf('"', start) - start).toLongLong();
}

} // namespace

HeapInUse heapInUse()
{
    HeapInUse use;
#ifdef __GLIBC__
    char *buffer = nullptr;
    std::size_t length = 0;
    FILE *stream = open_memstream(&buffer, &length);
    if (!stream) return use;
    const bool written = malloc_info(0, stream) == 0;
    std::fclose(stream);
    // open_memstream leaves the buffer for the caller to free, and its pointer and length are
    // settled once the stream is closed, hence the order here.
    const std::unique_ptr<char, decltype(&std::free)> owned(buffer, &std::free);
    if (!written) return use;
    const QByteArray xml(buffer, qsizetype(length));

    // <malloc version="1"><heap nr="0">… <total type="fast" … size="…"/><total type="rest" …/>
    // … <system type="current" size="…"/> …</heap> … </malloc>; after the heaps, the totals,
    // among them <total type="mmap" count="…" size="…"/>.
    use.mainThread = 0;
    // The sums need 0 to start from; a report that does not parse returns a fresh value, all -1,
    // and no partial sum.
    use.otherThreads = 0;
    qsizetype afterHeaps = 0;
    for (qsizetype at = xml.indexOf("<heap nr=\""); at >= 0; at = xml.indexOf("<heap nr=\"", at)) {
        // Ten characters on stands the heap's number; comparing the closing quote too keeps the
        // match to heap 0, the main arena.
        const bool main = xml.mid(at + 10, 2) == "0\"";
        const qsizetype end = xml.indexOf("</heap>", at);
        if (end < 0) return {};
        const qint64 system = attributeNumber(xml, at, end, "<system type=\"current\"");
        const qint64 fast = attributeNumber(xml, at, end, "<total type=\"fast\"");
        const qint64 rest = attributeNumber(xml, at, end, "<total type=\"rest\"");
        // In use is what the heap took from the system less its free blocks: 135168 - 0 - 4096
        // bytes make 128 kB.
        if (system < 0 || fast < 0 || rest < 0) return {};
        (main ? use.mainThread : use.otherThreads) += (system - fast - rest) / 1024;
        // The next search starts at the closing tag; after the last heap the same place is where
        // the totals begin.
        at = afterHeaps = end;
    }
    const qint64 mapped = attributeNumber(xml, afterHeaps, xml.size(), "<total type=\"mmap\"");
    use.largeBlocks = mapped < 0 ? -1 : mapped / 1024;
#endif
    return use;
}

qint64 residentKilobytes()
{
    return residentSplit().total;
}

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QElapsedTimer clock;
    clock.start();
    // done() is asked before the clock, so a condition that comes true during the last 5 ms pass
    // still counts.
    while (!done()) {
        if (clock.elapsed() > limit.count()) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void settle(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

QList<double> intervalsMs(const QList<qint64> &moments)
{
    QList<double> intervals;
    for (qsizetype i = 1; i < moments.size(); ++i)
        intervals.append(double(moments.at(i) - moments.at(i - 1)) / 1e6);
    return intervals;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

double millisecondsUntilOutput(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment, const QByteArray &marker)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray output;
    // Output is gathered because the marker can arrive split over two reads. The wait also returns
    // false when the program cannot start or has ended, so such a failure need not take the full
    // minute.
    while (clock.elapsed() < 60000 && process.waitForReadyRead(60000)) {
        output += process.readAllStandardOutput();
        if (output.contains(marker)) {
            const double elapsed = double(clock.nsecsElapsed()) / 1e6;
            // The time is already taken, so a slow exit does not change the result.
            if (!process.waitForFinished(10000)) {
                process.kill();
                process.waitForFinished();
            }
            return elapsed;
        }
    }
    process.kill();
    process.waitForFinished();
    return -1;
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

int cannotMeasure(QTextStream &out, const QString &why)
{
    out << why << Qt::endl;
    return 2;
}

} // namespace BenchMeasures
