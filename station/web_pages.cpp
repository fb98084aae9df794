/*
 * Builds the station's HTML pages as strings and pairs each with a Content-Security-Policy. page()
 * wraps a body in the shared document, which holds the inline style and, when one is given, an
 * inline script. policy() allows exactly those two blocks by their SHA-256 hashes, taken from the
 * same strings document() inserts, so an edit to kStyle or a script changes its hash along with
 * it. Outside text goes through htmlEscaped, and every command form on the control page carries
 * the session's form token in a hidden field.
 */
#include "station/web_pages.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace {

// Readable on a phone: one column, large enough buttons, the system's fonts.
const QString kStyle =
    uR"css(
body{font-family:sans-serif;margin:0 auto;max-width:40em;padding:1em;line-height:1.4;color:#222;background:#fafafa}
h1{font-size:1.4em;margin:.2em 0}h2{font-size:1.1em;margin:1em 0 .3em}
.now{font-size:1.2em;font-weight:bold}audio{width:100%;margin:.8em 0}
ol,ul{padding-left:1.4em}li{margin:.2em 0}time{color:#666;margin-right:.4em}
button,input{font-size:1em;padding:.4em .7em;margin:.15em 0}form{display:inline}
table{border-collapse:collapse;width:100%}td{padding:.25em;border-bottom:1px solid #ddd;vertical-align:middle}
tr.onair td{font-weight:bold;background:#e8f4e8}.message{background:#fff3cd;padding:.5em}
)css"_s;

// Polls /status.json every two seconds and rewrites the page from the result. All text is set with
// textContent and append and is never parsed as HTML. A failed fetch or parse writes a
// no-connection message into the now line.
const QString kListenerScript =
    uR"js(
(function () {
  var byId = function (id) { return document.getElementById(id); };
  var line = function (artist, title) { return artist ? artist + ' — ' + title : title; };
  var clock = function (iso) {
    var d = new Date(iso);
    return isNaN(d.getTime()) ? '' : d.toLocaleTimeString('ru-RU', {hour: '2-digit', minute: '2-digit'});
  };
  function show(s) {
    document.title = s.station;
    byId('station').textContent = s.station;
    byId('now').textContent = s.onAir ? line(s.track.artist, s.track.title) : 'Эфир остановлен';
    byId('next').textContent = s.onAir && s.next.title ? line(s.next.artist, s.next.title) : '—';
    byId('listeners').textContent = String(s.listeners);
    var list = byId('recent');
    list.replaceChildren();
    (s.recent || []).forEach(function (p) {
      var item = document.createElement('li');
      var time = document.createElement('time');
      time.dateTime = p.start;
      time.textContent = clock(p.start);
      item.append(time, line(p.artist, p.title));
      list.append(item);
    });
    byId('noRecent').hidden = list.children.length > 0;
  }
  function update() {
    fetch('/status.json', {cache: 'no-store'})
      .then(function (r) { return r.json(); })
      .then(show)
      .catch(function () { byId('now').textContent = 'Нет связи со станцией'; });
  }
  update();
  setInterval(update, 2000);
})();
)js"_s;

// Builds the CSP source for one inline block: the SHA-256 of its UTF-8 bytes in base64, wrapped as
// 'sha256-…'. It must hash exactly the text between the tags, and document() inserts that text
// unchanged.
QByteArray hashSource(const QString& text) {
    return "'sha256-" + QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toBase64() + "'";
}

// Without a script, the page gets no script-src, connect-src or media-src, so all three fall back
// to default-src 'none'. The listener page needs connect-src for the status fetch and media-src
// for the audio stream. form-action 'self' lets the control forms post back to this server.
QByteArray policy(const QString& script) {
    QByteArray csp = "default-src 'none'; style-src " + hashSource(kStyle);
    if (!script.isEmpty())
        csp += "; script-src " + hashSource(script) + "; connect-src 'self'; media-src 'self'";
    return csp + "; img-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
}

QString document(const QString& title, const QString& body, const QString& script = {}) {
    // The title is escaped, but the body and the script are inserted as given, so callers must
    // escape whatever they build into the body.
    QString html =
        u"<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
        u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        u"<title>"_s +
        htmlEscaped(title) + u"</title><style>"_s + kStyle + u"</style></head>\n<body>\n"_s + body;
    if (!script.isEmpty())
        html += u"<script>"_s + script + u"</script>"_s;
    return html + u"\n</body></html>\n"_s;
}

WebPageText page(const QString& title, const QString& body, const QString& script = {}) {
    return {document(title, body, script).toUtf8(), policy(script)};
}

// Only the value is escaped. Every name passed here in this file is a fixed literal.
QString hidden(const QString& name, const QString& value) {
    return u"<input type=\"hidden\" name=\""_s + name + u"\" value=\""_s + htmlEscaped(value) + u"\">"_s;
}

// One button that sends one command.
QString commandButton(const QByteArray& formToken, const QString& caption, const QString& action,
                      const QString& name = {}, const QString& value = {}, const QString& file = {}) {
    // Posts to /control/command with the token and the action, and adds name/value and file only
    // when they are not empty. The button also repeats the action, unescaped, as go, so actions
    // are always fixed strings.
    QString form = u"<form method=\"post\" action=\"/control/command\">"_s +
                   hidden(u"token"_s, QString::fromLatin1(formToken)) + hidden(u"action"_s, action);
    if (!name.isEmpty())
        form += hidden(name, value);
    if (!file.isEmpty())
        form += hidden(u"file"_s, file);
    return form + u"<button type=\"submit\" name=\"go\" value=\""_s + action + u"\">"_s + htmlEscaped(caption) +
           u"</button></form>"_s;
}

}  // namespace

QString htmlEscaped(const QString& text) {
    // Qt's escape leaves the apostrophe, which would end a single-quoted attribute.
    return text.toHtmlEscaped().replace(u'\'', u"&#39;"_s);
}

WebPageText listenerPage() {
    const QString body =
        uR"html(<h1 id="station">Радио</h1>
<p>Сейчас в эфире:</p><p class="now" id="now">…</p>
<audio id="player" controls preload="none" src="/stream"></audio>
<p>Далее: <span id="next">—</span></p>
<p>Слушателей: <span id="listeners">0</span></p>
<h2>Недавно в эфире</h2><ol id="recent"></ol><p id="noRecent">Пока ничего.</p>
)html"_s;
    // Only the listener page passes a script, so only its policy opens script, connect and media
    // sources.
    return page(u"Радио"_s, body, kListenerScript);
}

WebPageText loginPage(const QString& message) {
    QString body = u"<h1>Управление эфиром</h1>\n"_s;
    if (!message.isEmpty())
        body += u"<p class=\"message\" id=\"message\">"_s + htmlEscaped(message) + u"</p>\n"_s;
    body +=
        uR"html(<form method="post" action="/control/login" id="login">
<p><label for="password">Пароль:</label><br><input type="password" id="password" name="password" autocomplete="current-password" autofocus></p>
<p><button type="submit" id="enter">Войти</button></p></form>
)html"_s;
    return page(u"Управление эфиром"_s, body);
}

WebPageText controlOffPage() {
    return page(u"Управление эфиром"_s,
                u"<h1>Управление эфиром выключено</h1>\n"
                u"<p>Включите его и задайте пароль в настройках программы.</p>\n"_s);
}

WebPageText controlPage(const ControlPageParts& parts) {
    const RemoteStation::View& view = parts.view;
    const QByteArray& token = parts.formToken;
    QString body = u"<h1>Управление эфиром</h1>\n"_s;
    if (!parts.message.isEmpty())
        body += u"<p class=\"message\" id=\"message\">"_s + htmlEscaped(parts.message) + u"</p>\n"_s;
    // Not being on air takes precedence over paused, so a stopped station reads as stopped even if
    // paused is set.
    const QString state = !view.onAir ? u"Эфир остановлен"_s : view.paused ? u"Пауза"_s : u"В эфире"_s;
    body += u"<p id=\"state\">"_s + state + (view.stopAfterTrack ? u" — остановка после этого трека"_s : QString()) +
            u"</p>\n<p>"_s;
    body += commandButton(token, u"Следующий трек"_s, u"next"_s);
    body += commandButton(token, view.paused ? u"Продолжить"_s : u"Пауза"_s, u"pause"_s);
    body += commandButton(token,
                          view.stopAfterTrack ? u"Не останавливать после трека"_s : u"Остановить после этого трека"_s,
                          u"stopafter"_s);
    body += u"</p>\n<h2>Эфир</h2>\n<table id=\"list\">\n"_s;
    for (const RemoteStation::Entry& entry : view.entries) {
        body += entry.onAir ? u"<tr class=\"onair\">"_s : u"<tr>"_s;
        // Positions are shown counting from 1, while the form posts the 0-based index; for
        // example, entry 0 reads "1" and posts entry=0.
        body +=
            u"<td>"_s + QString::number(entry.index + 1) + u"</td><td>"_s + htmlEscaped(entry.text) + u"</td><td>"_s;
        // The entry on air gets no button. Every other entry posts both its index and its file.
        if (!entry.onAir)
            body += commandButton(token, u"Следующим"_s, u"playnext"_s, u"entry"_s, QString::number(entry.index),
                                  entry.file);
        body += u"</td></tr>\n"_s;
    }
    body +=
        u"</table>\n<h2>Найти в библиотеке</h2>\n"
        u"<form method=\"get\" action=\"/control\"><input type=\"search\" name=\"q\" id=\"query\" value=\""_s +
        htmlEscaped(parts.query) + u"\"> <button type=\"submit\" id=\"find\">Найти</button></form>\n"_s;
    // Results appear only after a search. An empty result gives a table with no rows followed by a
    // notice.
    if (!parts.query.isEmpty()) {
        body += u"<table id=\"found\">\n"_s;
        for (const RemoteStation::Found& found : parts.found)
            body +=
                u"<tr><td>"_s + htmlEscaped(found.text) + u"</td><td>"_s +
                commandButton(token, u"Поставить следующим"_s, u"putnext"_s, u"track"_s, QString::number(found.id)) +
                u"</td></tr>\n"_s;
        body += u"</table>\n"_s;
        if (parts.found.empty())
            body += u"<p>Ничего не найдено.</p>\n"_s;
    }
    body += u"<h2>Слушатели: "_s + QString::number(view.listeners.size()) + u"</h2>\n<ul id=\"listeners\">\n"_s;
    // The same client string is shown, escaped, and posted as the kick command's value.
    for (const QString& client : view.listeners)
        body += u"<li>"_s + htmlEscaped(client) + u" "_s +
                commandButton(token, u"Отключить"_s, u"kick"_s, u"client"_s, client) + u"</li>\n"_s;
    // Logout is a separate form that does not use commandButton, but it carries the same token.
    body += u"</ul>\n<p><form method=\"post\" action=\"/control/logout\">"_s +
            hidden(u"token"_s, QString::fromLatin1(token)) +
            u"<button type=\"submit\" id=\"logout\">Выйти</button></form></p>\n"_s;
    return page(u"Управление эфиром"_s, body);
}
