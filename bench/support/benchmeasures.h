#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <chrono>
#include <functional>

// Small measuring helpers the benchmarks share.
namespace BenchMeasures {

// The value at this fraction (0.95 for the 95th percentile) of the values, interpolated
// between neighbours; 0 for none.
[[nodiscard]] double percentile(QList<double> values, double fraction);
[[nodiscard]] inline double median(QList<double> values)
{
    return percentile(std::move(values), 0.5);
}

// This process's resident memory (VmRSS in /proc/self/status) in kilobytes; -1 where there is
// no such file.
[[nodiscard]] qint64 residentKilobytes();

// The resident memory and its parts, in kilobytes (-1 where unknown): anonymous pages (the heap,
// thread stacks, the software renderer's buffers), pages of mapped files (the code and data of
// the libraries and plugins in use, fonts) and shared memory (the window's image to the display).
struct Resident {
    qint64 total = -1;
    qint64 anonymous = -1;
    qint64 files = -1;
    qint64 shared = -1;
};
[[nodiscard]] Resident residentSplit();

// What the C library's allocator holds in use, in kilobytes (-1 where it cannot say): blocks of
// the main thread's heap (the window's objects, the models, QML), of the other threads' heaps
// (above all the render thread's: the software renderer's shaders, buffers and textures), and
// the large blocks it maps one by one. Free blocks kept for reuse are not counted.
struct HeapInUse {
    qint64 mainThread = -1;
    qint64 otherThreads = -1;
    qint64 largeBlocks = -1;
};
[[nodiscard]] HeapInUse heapInUse();

// The machine's load average over the last minute, as /proc/loadavg gives it ("?" without it):
// printed beside results so that a run on a busy machine shows as one.
[[nodiscard]] QString loadAverage();

// Milliseconds from starting the program until it printed a line holding the marker, or -1
// when it did not within 60 seconds (it is then killed). The program is left to end by itself.
[[nodiscard]] double millisecondsUntilOutput(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &environment, const QByteArray &marker);

// Runs the event loop until done() holds or the time is up; returns done().
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit);
// Runs the event loop for a while: deferred deletions, the last frames, background answers.
void settle(std::chrono::milliseconds time);

// The time between each two moments in a row (nanoseconds of one clock), in milliseconds.
[[nodiscard]] QList<double> intervalsMs(const QList<qint64> &moments);

// "met" or "MISSED", as each goal's line says.
[[nodiscard]] QString verdict(bool met);

// Says why the benchmark could not measure, and gives its exit status (2).
int cannotMeasure(QTextStream &out, const QString &why);

} // namespace BenchMeasures
