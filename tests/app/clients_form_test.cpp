// The listeners window tells the operator the address listeners tune in to, while the stream is on.
#include "station/ui/clients_form.h"

#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "audio/audio_library.h"
#include "audio/bass_simple_fx.h"
#include "audio/bass_simple_server.h"
#include "audio/engine/engine.h"
#include "services/event_log.h"
#include "services/options.h"
#include "station/listener_monitor.h"
#include "station/site_reporter.h"
#include "station/station_vars.h"
#include "tests/support/mp3_fixture.h"
#include "tests/support/ports.h"
#include "tests/support/scripted_prompt.h"

using namespace Qt::StringLiterals;

namespace {

TEST(ClientsFormTest, ShowsTheStreamAddressListenersUseWhileOnAir) {
    QTemporaryDir dir;
    // Runs the engine on a real clock with a null sink.
    engine::Engine station{engine::makeRealClock(), engine::makeNullSink()};
    AudioLibrary library{station};
    ScriptedPrompt prompt;
    TBassSimpleFX player{library};
    TBassSimpleServer server{library};
    EventLog log{dir.path()};
    Options options;
    // Integration is switched off before SiteReporter is built from these options.
    options.setFlag(Opt::chUseIntegration, false);
    SiteReporter site{options};
    StationVars vars;
    ListenerMonitor monitor{server, vars, log, site};
    // Server updates reach the monitor only through this connection, which the test makes by hand.
    QObject::connect(&server, &TBassSimpleServer::OnUpdate, &monitor, &ListenerMonitor::serverUpdate);
    ClientsForm form{monitor, vars, prompt, options};
    auto* limit = form.findChild<QSpinBox*>(u"eMaxUsers"_s);
    ASSERT_TRUE(limit);
    // The spin box shows 16 before any change, and setting it writes straight through to the
    // options.
    EXPECT_EQ(limit->value(), 16);
    limit->setValue(40);
    EXPECT_EQ(options.integer(Opt::eMaxUsers), 40) << "the limit is an option, kept with the settings";
    auto* address = form.findChild<QLineEdit*>(u"eStreamURL"_s);
    ASSERT_TRUE(address);
    EXPECT_TRUE(address->text().isEmpty()) << "nothing to tune in to before the start";

    const QString tone = QDir(dir.path()).filePath(u"tone.mp3"_s);
    makeTone(tone, {.seconds = 5, .frequency = 440});
    // The server streams from the player, so a track is playing before the server starts.
    ASSERT_TRUE(player.Play(tone).ok());
    TBassSimpleServer::Settings settings;
    settings.Port = freePort();
    ASSERT_TRUE(server.Start(settings, &player).ok());
    ASSERT_TRUE(server.Active());
    EXPECT_EQ(address->text(), u"http://127.0.0.1:"_s + QString::number(settings.Port) + u'/');
    EXPECT_EQ(address->text(), vars.StationURL + u'/') << "the address the menu copies";
    EXPECT_TRUE(address->isReadOnly());

    // A listener reaches the stream at exactly that address.
    const QUrl url(address->text());
    QTcpSocket listener;
    listener.connectToHost(url.host(), static_cast<quint16>(url.port()));
    ASSERT_TRUE(listener.waitForConnected(5000));
    // Sends a bare HTTP/1.0 request for the shown address's path, and a status line containing 200
    // proves a listener gets the stream there.
    listener.write("GET " + url.path().toLatin1() + " HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(listener.waitForReadyRead(5000));
    EXPECT_TRUE(listener.readLine().contains(" 200 "));
    listener.abort();

    // Once the server stops, the field empties and only its placeholder is left.
    server.Stop();
    EXPECT_TRUE(address->text().isEmpty());
    EXPECT_FALSE(address->placeholderText().isEmpty()) << "says the radio is not on";
}

}  // namespace
