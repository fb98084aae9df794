// The remote control's answers, request by request, on a clock the test moves.
#include "station/remote_web.h"

#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include "services/secrets.h"
#include "station/remote_station.h"
#include "station/web_pages.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Request = engine::StreamServer::WebRequest;

// Records the commands it gets; shows a list with a title that tries to break out of the page.
class FakeStation : public RemoteStation {
public:
    // Titles and paths carry markup, quotes and an ampersand, so the escaping test can look for
    // each escaped form.
    View view() const override {
        View v;
        v.onAir = true;
        v.entries = {{0, u"/m/a.mp3"_s, u"Группа - <script>alert(1)</script>"_s, true},
                     {1, u"/m/\"b\".mp3"_s, u"Кто-то - \"Песня\" & 'ещё'"_s, false}};
        v.listeners = {u"127.0.0.1:5000"_s};
        return v;
    }
    // Any search gives one hit, id 7, whose text repeats the query, so the query also reaches the
    // page through the results.
    std::vector<Found> find(const QString& text) const override { return {{7, u"Найдено: "_s + text}}; }
    // Each command records its name and arguments and returns that same text as the station's
    // answer.
    QString next() override { return did(u"next"_s); }
    QString pauseOrResume() override { return did(u"pause"_s); }
    QString stopAfterTrack() override { return did(u"stopafter"_s); }
    QString playNext(int index, const QString& file) override {
        return did(u"playnext "_s + QString::number(index) + u' ' + file);
    }
    QString putNext(qint64 id) override { return did(u"putnext "_s + QString::number(id)); }
    QString kick(const QString& client) override { return did(u"kick "_s + client); }

    QStringList done;

private:
    // Appends the command to done, so tests compare done with exactly what the web side passed on.
    QString did(const QString& what) {
        done << what;
        return what;
    }
};

class RemoteWebTest : public ::testing::Test {
protected:
    // Every test starts with the remote switched on and a password hash set.
    RemoteWebTest() { web.configure(true, hashPassword(u"пароль 1"_s)); }

    // Sends a request with no query string and a default client address, on the test's clock. The
    // result is the raw HTTP response text.
    std::string ask(const std::string& method, const std::string& path, const QString& body = {},
                    const std::string& cookie = {}, const std::string& address = "10.0.0.2") {
        return web.answer(Request{method, path, {}, cookie, body.toStdString(), address}, now);
    }
    // Takes the three characters after a nine-character status-line prefix such as "HTTP/1.1 ".
    // For example, "HTTP/1.1 303 See Other" gives "303".
    static std::string status(const std::string& answer) { return answer.substr(9, 3); }

    // Logs in; the cookie and the form token of the session.
    std::pair<std::string, QString> login() {
        // Expects 303 for this body, then pulls the session cookie out of Set-Cookie. The pattern
        // pins every attribute, so any change to path, lifetime or flags fails here.
        const std::string answer = ask("POST", "/control/login", u"password=%D0%BF%D0%B0%D1%80%D0%BE%D0%BB%D1%8C+1"_s);
        EXPECT_EQ(status(answer), "303") << answer;
        const auto cookie = QRegularExpression(
                                u"Set-Cookie: (marvolin_session=[0-9a-f]+); Path=/control; "
                                u"Max-Age=28800; HttpOnly; SameSite=Strict\r\n"_s)
                                .match(QString::fromStdString(answer));
        EXPECT_TRUE(cookie.hasMatch()) << answer;
        // The form token appears only on the control page, so the page is fetched with the new
        // cookie and the token is read from its hidden field.
        const std::string page = ask("GET", "/control", {}, cookie.captured(1).toStdString());
        const auto token =
            QRegularExpression(u"name=\"token\" value=\"([0-9a-f]+)\""_s).match(QString::fromStdString(page));
        EXPECT_TRUE(token.hasMatch()) << page;
        return {cookie.captured(1).toStdString(), token.captured(1)};
    }

    FakeStation station;
    QStringList logged;
    // The log callback collects lines in logged. web is declared after station and logged because
    // it uses both.
    RemoteWeb web{station, [this](const QString& text) { logged << text; }};
    // Tests move now forward to age sessions and throttle windows without waiting.
    RemoteAccess::Clock::time_point now = RemoteAccess::Clock::now();
};

TEST_F(RemoteWebTest, WithoutAPasswordOrWhenOffNothingAnswers) {
    // The remote is tried once switched on with no hash and once switched off with a hash. Both
    // setups answer 404 and no command reaches the station.
    for (const auto& [on, hash] : {std::pair{true, QString()}, std::pair{false, hashPassword(u"x"_s)}}) {
        web.configure(on, hash);
        EXPECT_EQ(status(ask("GET", "/control")), "404");
        EXPECT_EQ(status(ask("POST", "/control/login", u"password=x"_s)), "404");
    }
    EXPECT_TRUE(station.done.isEmpty());
}

TEST_F(RemoteWebTest, AWrongPasswordIsRefusedAndLoggedWithoutThePassword) {
    const std::string answer = ask("POST", "/control/login", u"password=guess"_s);
    EXPECT_EQ(status(answer), "403");
    // A refused login sets no cookie and shows the message. It logs one line naming the client
    // address but never the password tried.
    EXPECT_EQ(answer.find("Set-Cookie"), std::string::npos);
    EXPECT_NE(answer.find("Неверный пароль."), std::string::npos);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], u"Веб-управление: неверный пароль с адреса 10.0.0.2"_s);
    EXPECT_FALSE(logged.join(u' ').contains(u"guess"_s));
}

TEST_F(RemoteWebTest, EveryResponseForbidsFramingAndOutsideSources) {
    // Checked on a page asked for without a session and on a failed login, so the headers do not
    // depend on the outcome.
    for (const std::string& answer : {ask("GET", "/control"), ask("POST", "/control/login", u"password=a"_s)}) {
        EXPECT_NE(answer.find("\r\nX-Frame-Options: DENY\r\n"), std::string::npos);
        EXPECT_NE(answer.find("\r\nContent-Security-Policy: default-src 'none'; "), std::string::npos);
        EXPECT_NE(answer.find("frame-ancestors 'none'"), std::string::npos);
        EXPECT_EQ(answer.find("script-src"), std::string::npos) << "the control runs no script";
    }
}

TEST_F(RemoteWebTest, CommandsNeedTheSessionAndItsFormToken) {
    const auto [cookie, token] = login();
    const struct {
        std::string cookie;
        QString body;
        std::string status;
    } cases[] = {
        {{}, u"action=next&token="_s + token, "403"},                     // no session
        {"marvolin_session=00", u"action=next&token="_s + token, "403"},  // an unknown one
        {cookie, u"action=next"_s, "403"},                                // no token
        {cookie, u"action=next&token=0"_s + token.mid(1), "403"},         // a wrong one
        {cookie, u"action=next&token="_s + token, "303"},                 // both
        {cookie, u"action=playnext&entry=1&file=%2Fm%2F%22b%22.mp3&token="_s + token, "303"},
        {cookie, u"action=kick&client=127.0.0.1%3A5000&token="_s + token, "303"},
    };
    // The first four rows get 403: no cookie, an unknown cookie, no token, or a token with its
    // first digit changed. The last three carry both and pass. Their percent-encoded fields arrive
    // decoded at the station.
    for (const auto& c : cases)
        EXPECT_EQ(status(ask("POST", "/control/command", c.body, c.cookie)), c.status) << c.body.toStdString();
    EXPECT_EQ(station.done, (QStringList{u"next"_s, u"playnext 1 /m/\"b\".mp3"_s, u"kick 127.0.0.1:5000"_s}));
    EXPECT_TRUE(logged.contains(u"Веб-управление с адреса 10.0.0.2: next"_s)) << logged.join(u'\n').toStdString();
    // A GET changes nothing.
    EXPECT_EQ(status(ask("GET", "/control/command", {}, cookie)), "404");
    EXPECT_EQ(station.done.size(), 3);
}

TEST_F(RemoteWebTest, ALogoutOrAnExpiredSessionMakesItsTokensStale) {
    auto [cookie, token] = login();
    // After logout the same cookie and token are refused, and the control page shows the login
    // form again.
    EXPECT_EQ(status(ask("POST", "/control/logout", u"token="_s + token, cookie)), "303");
    EXPECT_EQ(status(ask("POST", "/control/command", u"action=next&token="_s + token, cookie)), "403");
    EXPECT_NE(ask("GET", "/control", {}, cookie).find("id=\"login\""), std::string::npos);

    std::tie(cookie, token) = login();
    // A session lasts exactly kSessionLife. One second before that mark a command goes through; at
    // the mark it is refused.
    now += RemoteAccess::kSessionLife - 1s;
    EXPECT_EQ(status(ask("POST", "/control/command", u"action=pause&token="_s + token, cookie)), "303");
    now += 1s;
    EXPECT_EQ(status(ask("POST", "/control/command", u"action=pause&token="_s + token, cookie)), "403");
    EXPECT_EQ(station.done, QStringList{u"pause"_s});
    // A new password ends every session at once.
    std::tie(cookie, token) = login();
    web.configure(true, hashPassword(u"другой"_s));
    EXPECT_EQ(status(ask("POST", "/control/command", u"action=next&token="_s + token, cookie)), "403");
}

TEST_F(RemoteWebTest, FailedLoginsFromOneAddressAreSlowedAfterFiveInAMinute) {
    // Each of the first kFreeFailures wrong passwords gets an ordinary 403.
    for (int i = 0; i < RemoteAccess::kFreeFailures; ++i)
        EXPECT_EQ(status(ask("POST", "/control/login", u"password=x"_s)), "403") << i;
    // Even the right password waits now; another address does not.
    std::string answer = ask("POST", "/control/login", u"password=%D0%BF%D0%B0%D1%80%D0%BE%D0%BB%D1%8C+1"_s);
    // The next try from that address gets 429 with Retry-After: 60. Another address is still
    // judged on its password.
    EXPECT_EQ(status(answer), "429");
    EXPECT_NE(answer.find("Retry-After: 60\r\n"), std::string::npos) << answer;
    EXPECT_EQ(status(ask("POST", "/control/login", u"password=x"_s, {}, "10.0.0.3")), "403");
    // The wait lasts 60 s. At 59 s it still holds; at 60 s a wrong password gets 403 again.
    now += 59s;
    EXPECT_EQ(status(ask("POST", "/control/login", u"password=x"_s)), "429");
    now += 1s;
    EXPECT_EQ(status(ask("POST", "/control/login", u"password=x"_s)), "403");
}

TEST_F(RemoteWebTest, TitlesAndSearchTextsAreEscapedInThePage) {
    const auto [cookie, token] = login();
    // The query carries a closing cell, a quote and a script tag, and no raw script tag may appear
    // anywhere in the page.
    const std::string page =
        web.answer(Request{"GET", "/control", "q=%3C%2Ftd%3E%22%3E%3Cscript%3E", cookie, {}, "10.0.0.2"}, now);
    EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
    // Titles, paths in attribute values, the search box value and the search hits are all escaped.
    // The characters <, >, ", & and ' become entities.
    EXPECT_NE(page.find("Группа - &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("Кто-то - &quot;Песня&quot; &amp; &#39;ещё&#39;"), std::string::npos);
    EXPECT_NE(page.find("value=\"/m/&quot;b&quot;.mp3\""), std::string::npos);
    EXPECT_NE(page.find("value=\"&lt;/td&gt;&quot;&gt;&lt;script&gt;\""), std::string::npos);
    EXPECT_NE(page.find("Найдено: &lt;/td&gt;"), std::string::npos);
}

// The listener page may use only its own style and script, matched by hash. It may connect and
// fetch media only from its own origin, and nothing in it points outside.
TEST(WebPages, TheListenerPageAllowsOnlyItsOwnScriptAndStyleAndTheStation) {
    const WebPageText page = listenerPage();
    const QString html = QString::fromUtf8(page.html);
    EXPECT_TRUE(html.contains(u"<audio id=\"player\" controls preload=\"none\" src=\"/stream\">"_s));
    EXPECT_FALSE(html.contains(u"http"_s)) << "nothing from outside";
    const QString csp = QString::fromUtf8(page.contentSecurityPolicy);
    EXPECT_TRUE(csp.startsWith(u"default-src 'none'; style-src 'sha256-"_s)) << csp.toStdString();
    EXPECT_TRUE(csp.contains(u"; script-src 'sha256-"_s));
    EXPECT_TRUE(csp.contains(u"connect-src 'self'; media-src 'self'"_s));
    EXPECT_FALSE(csp.contains(u"unsafe"_s));
}

}  // namespace
