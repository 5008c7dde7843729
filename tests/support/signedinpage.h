#pragma once

#include "pagewindow.h"
#include "signedinclient.h"

#include <memory>
#include <utility>

// What a page's tests share: the page's state on a client signed in against the fake service,
// and a window to show the page in. start() belongs in init(), reset() in cleanup().
template<typename State> struct SignedInPage {
    // Signs the client in and makes the state on it, with any further arguments the state
    // takes after the service client. False when the client did not take the session.
    template<typename... Arguments> [[nodiscard]] bool start(Arguments &&...arguments)
    {
        client = std::make_unique<SignedInClient>();
        if (!client->signIn()) return false;
        state = std::make_unique<State>(client->api.get(), std::forward<Arguments>(arguments)...);
        return true;
    }

    // The window goes before the state it shows, the state before the client it uses.
    void reset()
    {
        window.reset();
        state.reset();
        client.reset();
    }

    [[nodiscard]] FakeService &service() const { return *client->service; }

    // The page (a type of the QML module) in a window of that width, its state set.
    QQuickItem *show(const QByteArray &module, const QByteArray &page, int width)
    {
        return window.show(module, page, state.get(), width);
    }

    std::unique_ptr<SignedInClient> client;
    std::unique_ptr<State> state;
    PageWindow window;
};
