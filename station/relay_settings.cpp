/*
 * Builds the relay settings from the options, or none while the relay is off or the host is blank.
 */
#include "station/relay_settings.h"

#include "services/options.h"

std::optional<engine::IcecastRelay::Settings> relaySettingsOf(const Options& options) {
    const QString host = options.text(Opt::eRelayHost).trimmed();
    if (!options.flag(Opt::chRelay) || host.isEmpty())
        return std::nullopt;
    engine::IcecastRelay::Settings settings;
    settings.host = host.toStdString();
    settings.port = static_cast<uint16_t>(options.integer(Opt::eRelayPort));
    QString mount = options.text(Opt::eRelayMount).trimmed();
    // The mount always starts with a slash: "live" becomes "/live", while "/live" stays.
    if (!mount.startsWith(u'/'))
        mount.prepend(u'/');
    settings.mount = mount.toStdString();
    settings.user = options.text(Opt::eRelayUser).toStdString();
    settings.password = options.text(Opt::eRelayPassword).toStdString();
    settings.name = options.text(Opt::eRelayName).toStdString();
    settings.genre = options.text(Opt::eRelayGenre).toStdString();
    settings.description = options.text(Opt::eRelayDescription).toStdString();
    return settings;
}
