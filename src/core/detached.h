#pragma once

#include "operationcancelled.h"

#include <QCoroTask>
#include <QtDebug>

#include <exception>

// Runs a task that nobody awaits. An exception escaping such a task would otherwise be stored
// and never seen, so it is caught here and reported; a task whose owner went away while it
// waited (OperationCancelled) ends quietly.
template<typename T> void startDetached(QCoro::Task<T> task, const char *what)
{
    [](QCoro::Task<T> running, const char *label) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (const OperationCancelled &) {
        } catch (const std::exception &error) {
            qWarning().noquote() << label << "failed:" << QString::fromUtf8(error.what());
        } catch (...) {
            qWarning().noquote() << label << "failed";
        }
    }(std::move(task), what);
}
