#pragma once

#include "operationcancelled.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <type_traits>
#include <utility>

// How an awaited operation ended: with its value, with the exception it failed with, or
// cancelled because whatever ran it went away (then the awaiting code has nothing left to do).
template<typename T> struct Settled {
    T value{};
    std::exception_ptr failure;
    bool cancelled = false;
};

// Starts the operation that `start` returns and awaits it, keeping a failure rather than
// throwing it. Whatever `start` throws before the operation exists counts as its failure.
//
//     const auto answer = co_await settle([&] { return m_api->today(); });
//     if (answer.cancelled || !self || !isCurrent(load)) co_return;
template<typename Start>
auto settle(Start start) -> QCoro::Task<Settled<typename std::invoke_result_t<Start>::value_type>>
{
    Settled<typename std::invoke_result_t<Start>::value_type> result;
    try {
        auto operation = start();
        result.value = co_await std::move(operation);
    } catch (const OperationCancelled &) {
        result.cancelled = true;
    } catch (...) {
        result.failure = std::current_exception();
    }
    co_return result;
}
