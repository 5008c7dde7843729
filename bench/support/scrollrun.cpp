/*
 * Scrolls a list by a chain of frames: each step moves the content and asks for a frame, whose
 * swap queues the next step. run() starts the chain and waits in its own loop, whose exit code
 * tells the end from the limit.
 */
#include "scrollrun.h"

#include "benchmeasures.h"

#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

ScrollRun::ScrollRun(QQuickWindow *window, QQuickItem *list, qreal step, int lastIndex)
    : m_window(window)
    , m_list(list)
    , m_step(step)
    , m_lastIndex(lastIndex)
{
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            if (!m_running) return;
            const QMutexLocker lock(&m_mutex);
            m_swaps.append(m_clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    // Queued, so the step runs on this object's thread, where the items may be touched.
    connect(window, &QQuickWindow::frameSwapped, this, &ScrollRun::advance, Qt::QueuedConnection);
}

bool ScrollRun::run(std::chrono::milliseconds limit)
{
    QEventLoop loop;
    m_loop = &loop;
    QTimer::singleShot(limit, &loop, [&loop] { loop.exit(1); });
    m_clock.start();
    m_running = true;
    advance();
    const bool finished = loop.exec() == 0;
    m_running = false;
    m_loop = nullptr;
    return finished;
}

QList<double> ScrollRun::frameMilliseconds()
{
    const QMutexLocker lock(&m_mutex);
    return BenchMeasures::intervalsMs(m_swaps);
}

void ScrollRun::advance()
{
    if (!m_running) return;
    const qreal y = m_list->property("contentY").toReal();
    // The furthest contentY: 5000 of content, 20 of margin and a height of 600 give 4420 from
    // origin 0.
    const qreal end = m_list->property("originY").toReal()
        + m_list->property("contentHeight").toReal() + m_list->property("bottomMargin").toReal()
        - m_list->height();
    int bottom = -1;
    QMetaObject::invokeMethod(m_list, "indexAt", Q_RETURN_ARG(int, bottom),
        Q_ARG(qreal, m_list->width() / 2), Q_ARG(qreal, y + m_list->height() - 1));
    // Between items indexAt gives -1, which does not end the run.
    if (bottom > m_lastIndex || y >= end - 0.5) {
        m_running = false;
        if (m_loop) m_loop->exit(0);
        return;
    }
    m_list->setProperty("contentY", std::min(y + m_step, end));
    m_window->update();
}
