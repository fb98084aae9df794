/*
 * Hooks the listener server's web requests to RemoteWeb, which answers them on the GUI thread, and
 * keeps the listener page and the remote control in step with three options. Server threads reach
 * this object only through a shared Gate. Each request locks the Gate's mutex and, if front is
 * still set, posts its answer job to the GUI thread. The destructor clears front under that mutex
 * before unhooking the server, so a request that arrives late posts nothing.
 */
#include "station/web_front.h"

#include "audio/bass_simple_server.h"
#include "services/event_log.h"
#include "services/gui_post.h"
#include "services/options.h"
#include "station/web_pages.h"

WebFront::WebFront(TBassSimpleServer& server, Options& options, RemoteStation& station, EventLog& log, QObject* parent)
    : QObject(parent),
      m_server(server),
      m_options(options),
      m_web(station, [&log](const QString& text) { log.LogEvent(text); }),
      m_gate(std::make_shared<Gate>()) {
    m_gate->front = this;
    m_server.setWebControl(
        [gate = m_gate](const engine::StreamServer::WebRequest& request, engine::StreamServer::Reply reply) {
            std::lock_guard lock(gate->mutex);
            if (!gate->front)
                return;
            WebFront* front = gate->front;
            postToGui(front, [front, request, reply = std::move(reply)] {
                // The reply is moved into the posted job and called on the GUI thread with
                // RemoteWeb's answer for the current time.
                reply(front->m_web.answer(request, RemoteAccess::Clock::now()));
            });
        });
    connect(&m_options, &Options::changed, this, [this](Opt id) {
        if (id == Opt::chListenerPage || id == Opt::chRemoteControl || id == Opt::eRemotePassword)
            applyOptions();
    });
    applyOptions();
}

WebFront::~WebFront() {
    {
        std::lock_guard lock(m_gate->mutex);
        m_gate->front = nullptr;
    }
    m_server.setWebControl(nullptr);
    m_server.setListenerPage(std::nullopt);
}

void WebFront::applyOptions() {
    if (m_options.flag(Opt::chListenerPage)) {
        const WebPageText page = listenerPage();
        m_server.setListenerPage(
            engine::StreamServer::WebPage{page.html.toStdString(), page.contentSecurityPolicy.toStdString()});
    } else {
        m_server.setListenerPage(std::nullopt);
    }
    m_web.configure(m_options.flag(Opt::chRemoteControl), m_options.text(Opt::eRemotePassword));
}
