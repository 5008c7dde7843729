#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <chrono>

class QEventLoop;
class QQuickItem;
class QQuickWindow;

// Moves a list view down by a fixed step at every swapped frame until the item after
// lastIndex reaches the bottom edge (the item lastIndex is wholly in view) or the list ends,
// and keeps the time of every swap meanwhile. Swaps are seen on the render thread with the
// threaded render loop; the steps are taken on the GUI thread.
class ScrollRun : public QObject
{
public:
    ScrollRun(QQuickWindow *window, QQuickItem *list, qreal step, int lastIndex);

    // Scrolls until the end in an event loop of its own (no polling timer of ours runs
    // meanwhile); false when the limit came first.
    bool run(std::chrono::milliseconds limit);

    // The time between each two swaps in a row, in milliseconds.
    [[nodiscard]] QList<double> frameMilliseconds();

private:
    void advance();

    QQuickWindow *m_window;
    QQuickItem *m_list;
    qreal m_step;
    int m_lastIndex;
    QEventLoop *m_loop = nullptr;
    std::atomic<bool> m_running{false};
    QElapsedTimer m_clock;
    QMutex m_mutex;
    QList<qint64> m_swaps;
};
