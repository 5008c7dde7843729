#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <type_traits>

// What became of a task run to its end by runTask().
template<typename T> struct TaskOutcome {
    bool finished = false; // false: the guard time ran out first
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;

    // The exception the task ended with, if it is of type E.
    template<typename E> [[nodiscard]] std::optional<E> errorAs() const
    {
        if (!error) return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }
};

// Runs a task in the event loop until it ends or the guard time passes. A task that throws is
// reported through the outcome rather than lost.
template<typename T> TaskOutcome<T> runTask(QCoro::Task<T> task, int guardMs = 5000)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    QEventLoop loop;
    [](QCoro::Task<T> running, std::shared_ptr<TaskOutcome<T>> out,
        QEventLoop *waiter) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await running;
                out->value = true;
            } else {
                out->value = co_await running;
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        out->finished = true;
        waiter->quit();
    }(std::move(task), outcome, &loop);
    if (!outcome->finished) {
        QTimer::singleShot(guardMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return *outcome;
}
