#pragma once

#include <QTest>

// Runs the event loop until `done` holds or `ms` have passed; whether it held.
template <typename Pred>
bool waitFor(Pred done, int ms = 20000) {
    return QTest::qWaitFor(done, ms);
}
