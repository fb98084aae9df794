#pragma once

#include <QFileInfo>
#include <QStringList>

#include "audio/audio_library.h"
#include "audio/bass_simple_fx.h"
#include "audio/bass_simple_server.h"
#include "audio/engine/engine.h"
#include "services/options.h"
#include "station/listener_monitor.h"
#include "station/on_air_list.h"
#include "station/site_reporter.h"
#include "station/station_controller.h"
#include "station/station_vars.h"
#include "tests/support/files.h"
#include "tests/support/library_fixture.h"
#include "tests/support/scripted_prompt.h"

// The station's parts over a real library and the real engine, on the fast clock (a track plays in milliseconds)
// or in real time. The station knows only this computer's address and reports nowhere; tests add the rest.
class StationRig : public LibraryFixture {
protected:
    explicit StationRig(bool realTime)
        : engine(realTime ? engine::makeRealClock() : engine::makeFastClock(), engine::makeNullSink()) {
        options.setItems(Opt::cbMyIPAdress, {QStringLiteral("127.0.0.1")});
        options.setInteger(Opt::cbMyIPAdress, 0);
        options.setFlag(Opt::chUseIntegration, false);
    }

    // The files the log says the station switched to, by name without extension, in order.
    QStringList switches() const {
        const QString marker = QStringLiteral("Смена трека на ");
        QStringList files;
        for (const QString& line : readUtf8(path(QStringLiteral("Log.txt"))).split(QStringLiteral("\r\n")))
            if (line.contains(marker))
                files << QFileInfo(line.section(marker, 1)).baseName();
        return files;
    }

    engine::Engine engine;
    AudioLibrary audio{engine};
    ScriptedPrompt prompt;
    Options options;
    StationVars vars;
    OnAirList list;
    TBassSimpleFX player{audio};
    TBassSimpleServer server{audio};
    SiteReporter site{options};
    ListenerMonitor listeners{server, vars, log, site};
    StationController station{{list, table, vars, log, prompt, options, player, server, site, listeners}, dir.path()};
};
