#pragma once

#include "fakeservice.h"
#include "memorysecurestore.h"
#include "taskrunner.h"
#include "tezoapi.h"

#include <chrono>
#include <memory>

// A service client against a FakeService, on a memory store holding the session of user 7
// with token "tok". signIn() makes the client adopt it.
struct SignedInClient {
    SignedInClient()
        : service(std::make_unique<FakeService>())
        , store(std::make_unique<MemorySecureStore>())
        , api(std::make_unique<TezoApi>(service->baseUrl(), store.get()))
    {
        store->values().insert(TezoApi::TokenKey, QStringLiteral("tok"));
        store->values().insert(TezoApi::UserIdKey, QStringLiteral("7"));
        api->setRequestTimeout(std::chrono::seconds(2));
    }

    // Whether the client took the stored session.
    [[nodiscard]] bool signIn() { return runTask(api->hasSession()).value.value_or(false); }

    std::unique_ptr<FakeService> service;
    std::unique_ptr<MemorySecureStore> store;
    std::unique_ptr<TezoApi> api;
};
