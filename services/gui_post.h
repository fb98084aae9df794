#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

// The one way notifications from engine, server and worker threads reach station code: the call is queued to the
// thread that owns `context` (the GUI thread) and runs there in posting order. Calls still queued when `context`
// is destroyed are dropped. Any thread; never blocks.
template <typename Fn>
void postToGui(QObject* context, Fn&& fn) {
    QMetaObject::invokeMethod(context, std::forward<Fn>(fn), Qt::QueuedConnection);
}
