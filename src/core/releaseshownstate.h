#pragma once

#include <QObject>
#include <QPointer>

// Lets go of a state object that a view is showing: the pointer is cleared and the change
// announced first, so the view closes and lets go of it too, and the object itself goes once
// control is back in the event loop. Nothing happens when the pointer is already null.
template<typename State, typename Owner>
void releaseShownState(QPointer<State> &state, Owner *owner, void (Owner::*changed)())
{
    if (!state) return;
    State *released = state.data();
    state.clear();
    Q_EMIT(owner->*changed)();
    released->deleteLater();
}
