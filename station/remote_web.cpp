/*
 * Builds the complete HTTP response for each remote-control request. answer serves a 404 page
 * while inactive and sends a login POST to login, which enforces the per-address wait, checks the
 * password and opens a session. Every other request needs the session cookie, and every POST also
 * the session's form token, before logout or command runs. Each accepted form ends in a 303 back
 * to /control. RemoteAccess keeps the sessions and failed logins, judged against the time the
 * caller passes in.
 */
#include "station/remote_web.h"

#include <QUrl>
#include <QUrlQuery>

#include "audio/engine/listener_protocol.h"
#include "services/secrets.h"
#include "station/remote_station.h"
#include "station/web_pages.h"

using namespace Qt::StringLiterals;

namespace {

constexpr char kCookie[] = "marvolin_session";

// Every page answer closes the connection, forbids caching and framing, and carries the page's own
// Content-Security-Policy. extraHeaders must be whole header lines ending in CRLF.
std::string respond(int status, const WebPageText& page, const std::string& extraHeaders = {}) {
    return "HTTP/1.0 " + std::to_string(status) + " " + std::string(engine::reasonPhrase(status)) +
           "\r\nConnection: Close\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(page.html.size()) +
           "\r\nCache-Control: no-store\r\nContent-Security-Policy: " + page.contentSecurityPolicy.toStdString() +
           "\r\nX-Frame-Options: DENY\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n" +
           extraHeaders + "\r\n" + page.html.toStdString();
}

// After a form: back to the control page, so a reload does not send the form again.
std::string seeControl(const std::string& extraHeaders = {}) {
    // The 303 makes the browser fetch /control with a GET, so a reload repeats nothing.
    return "HTTP/1.0 303 See Other\r\nConnection: Close\r\nLocation: /control\r\nContent-Length: 0\r\n"
           "Cache-Control: no-store\r\nX-Frame-Options: DENY\r\n" +
           extraHeaders + "\r\n";
}

// With Path=/control the cookie goes only to /control and the /control/... forms, and
// SameSite=Strict keeps other sites' forms from carrying it.
std::string sessionCookie(const QByteArray& token, std::chrono::seconds life) {
    return "Set-Cookie: " + std::string(kCookie) + "=" + token.toStdString() +
           "; Path=/control; Max-Age=" + std::to_string(life.count()) + "; HttpOnly; SameSite=Strict\r\n";
}

QByteArray cookieToken(const std::string& cookies) {
    for (const QByteArray& part : QByteArray::fromStdString(cookies).split(';')) {
        const QByteArray pair = part.trimmed();
        // sizeof kCookie counts the terminating zero, so it equals the name's length plus one for
        // '='. mid therefore skips the name and '=' and keeps only the token.
        if (pair.startsWith(QByteArray(kCookie) + '='))
            return pair.mid(static_cast<qsizetype>(sizeof kCookie));
    }
    return {};
}

QUrlQuery formOf(const std::string& body) {
    QByteArray bytes = QByteArray::fromStdString(body);
    // This runs before percent-decoding, so a literal plus sent as %2B still arrives as '+'.
    bytes.replace('+', ' ');  // forms send blanks as '+'
    return QUrlQuery(QString::fromUtf8(bytes));
}

QString field(const QUrlQuery& form, const QString& name) {
    return form.queryItemValue(name, QUrl::FullyDecoded);
}

}  // namespace

RemoteWeb::RemoteWeb(RemoteStation& station, Log log, std::chrono::seconds sessionLife)
    : m_station(station), m_log(std::move(log)), m_access(sessionLife) {}

void RemoteWeb::configure(bool on, const QString& passwordHash) {
    // Sessions end only when the switch or the hash actually changes, so applying the same
    // settings again keeps operators logged in.
    if (on != m_on || passwordHash != m_passwordHash)
        m_access.closeAll();
    m_on = on;
    m_passwordHash = passwordHash;
}

std::string RemoteWeb::answer(const engine::StreamServer::WebRequest& request, RemoteAccess::Clock::time_point now) {
    if (!active())
        return respond(404, controlOffPage());
    const bool post = request.method == "POST";
    // Login is the only POST that needs no session, so it is routed before the cookie is looked
    // up.
    if (request.path == "/control/login" && post)
        return login(request, now);
    const QString address = QString::fromStdString(request.address);
    const RemoteAccess::Session* session = m_access.session(cookieToken(request.cookie), now);
    if (request.path == "/control" && !post) {
        if (!session)
            return respond(200, loginPage({}));
        ControlPageParts parts{m_station.view(), session->formToken, {}, {}, {}};
        // The search runs only for non-blank text: "?q=+abba+" becomes "abba".
        parts.query = field(formOf(request.query), u"q"_s).trimmed();
        if (!parts.query.isEmpty())
            parts.found = m_station.find(parts.query);
        return respond(200, controlPage(parts));
    }
    if (!post || (request.path != "/control/logout" && request.path != "/control/command"))
        return respond(404, loginPage(u"Такой страницы нет."_s));
    if (!session)
        return respond(403, loginPage(u"Сеанс завершён или истёк. Войдите снова."_s));
    const QUrlQuery form = formOf(request.body);
    // A form from another page, or one issued before the current session, fails this check and is
    // logged with its address.
    if (!sameSecret(field(form, u"token"_s).toLatin1(), session->formToken)) {
        m_log(u"Веб-управление: отклонена форма без действующего ключа с адреса "_s + address);
        return respond(403, loginPage(u"Форма устарела. Откройте страницу управления заново."_s));
    }
    if (request.path == "/control/logout") {
        const QByteArray token = session->token;  // the session goes with its key
        m_access.close(token);
        m_log(u"Веб-управление: выход с адреса "_s + address);
        return seeControl("Set-Cookie: " + std::string(kCookie) +
                          "=; Path=/control; Max-Age=0; HttpOnly; SameSite=Strict\r\n");
    }
    const QString done = command(field(form, u"action"_s), form);
    // An empty result (unknown action, bad number, or a refusal by the station) is logged as not
    // carried out. The answer is the redirect either way.
    m_log(u"Веб-управление с адреса "_s + address + u": "_s + (done.isEmpty() ? u"команда не выполнена"_s : done));
    return seeControl();
}

std::string RemoteWeb::login(const engine::StreamServer::WebRequest& request, RemoteAccess::Clock::time_point now) {
    const QString address = QString::fromStdString(request.address);
    // While the address is still waiting after failed attempts, the password is not checked at
    // all. Retry-After carries the same seconds the page shows.
    if (const auto wait = m_access.loginWait(address, now); wait.count() > 0)
        return respond(429,
                       loginPage(u"Слишком много неудачных попыток. Повторите через "_s +
                                 QString::number(wait.count()) + u" с."_s),
                       "Retry-After: " + std::to_string(wait.count()) + "\r\n");
    if (!passwordMatches(field(formOf(request.body), u"password"_s), m_passwordHash)) {
        m_access.loginFailed(address, now);
        m_log(u"Веб-управление: неверный пароль с адреса "_s + address);
        return respond(403, loginPage(u"Неверный пароль."_s));
    }
    const RemoteAccess::Session& session = m_access.open(now);
    m_log(u"Веб-управление: вход с адреса "_s + address);
    // ceil rounds the remaining life up to whole seconds: 1799.2 s left gives Max-Age=1800.
    return seeControl(sessionCookie(session.token, std::chrono::ceil<std::chrono::seconds>(session.expires - now)));
}

QString RemoteWeb::command(const QString& action, const QUrlQuery& form) {
    if (action == u"next"_s)
        return m_station.next();
    if (action == u"pause"_s)
        return m_station.pauseOrResume();
    if (action == u"stopafter"_s)
        return m_station.stopAfterTrack();
    if (action == u"playnext"_s) {
        bool number = false;
        const int index = field(form, u"entry"_s).toInt(&number);
        // A missing or non-numeric index refuses the command without calling the station.
        return number ? m_station.playNext(index, field(form, u"file"_s)) : QString();
    }
    if (action == u"putnext"_s) {
        bool number = false;
        const qint64 id = field(form, u"track"_s).toLongLong(&number);
        return number ? m_station.putNext(id) : QString();
    }
    if (action == u"kick"_s)
        return m_station.kick(field(form, u"client"_s));
    return {};
}
