#pragma once

// What every fuzz target shares: a quiet Qt with its application object, and the result of a
// coroutine that finishes without waiting (the memory store and the targets' own doubles never
// wait, so no event loop runs while fuzzing).

#include <QCoreApplication>
#include <QCoroTask>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace fuzz {

// Qt's warnings about odd input would print on every run; a fatal message still ends the run.
inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fputs(message.toLocal8Bit().constData(), stderr);
        std::abort();
    }
}

// One application object for the whole run, never destroyed: Qt's global state outlives it.
inline void initialize()
{
    qInstallMessageHandler(quietMessages);
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application = new QCoreApplication(argc, argv);
    Q_UNUSED(application);
}

// Stops the run with a message when a property of the code under test does not hold.
[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char *what)
{
    if (!holds) fail(what);
}

namespace detail {

template<typename T>
QCoro::Task<> keep(
    QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &failure, bool &done)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
}

inline QCoro::Task<> keep(QCoro::Task<> task, std::exception_ptr &failure, bool &done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
}

} // namespace detail

// The result of a task that has finished by the time it returns; its exception is rethrown.
template<typename T> T completed(QCoro::Task<T> task)
{
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    detail::keep(std::move(task), value, failure, done);
    check(done, "the task finishes without waiting");
    if (failure) std::rethrow_exception(failure);
    return std::move(*value);
}

inline void completed(QCoro::Task<> task)
{
    std::exception_ptr failure;
    bool done = false;
    detail::keep(std::move(task), failure, done);
    check(done, "the task finishes without waiting");
    if (failure) std::rethrow_exception(failure);
}

} // namespace fuzz
