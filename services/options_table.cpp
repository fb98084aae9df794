#include "services/options_table.h"

#include <array>

namespace {

constexpr const char* kBitrateItems[] = {
    "lame -r -s 44100 -b 128 -",
    "lame -r -s 44100 -b 96 -",
    "lame -r -s 44100 -b 64 -",
};
constexpr const char* kLibraryDoubleClickItems[] = {"Прослушивание трека", "Добавление трека в эфир"};
constexpr const char* kPlaylistDoubleClickItems[] = {"Прослушивание трека", "Переключение трека в эфире на выбранный"};
constexpr const char* kSearchColumnItems[] = {"Исполнитель", "Название", "Альбом"};
constexpr const char* kSpectrumStyleItems[] = {"Сплошной", "Бары"};
constexpr const char* kSpectrum3dItems[] = {"128", "256", "512", "ChanelLevel"};

constexpr int kAddressGroup = 1;
constexpr int kPlayModeGroup = 2;

using K = OptionKind;
using S = OptionStorage;

// Rows in the order "settings.ini" receives them. ePort's default is the port the station serves on until the
// operator chooses another.
constexpr std::array<OptionRow, static_cast<size_t>(Opt::Count)> kRows{{
    {Opt::ePort, S::Ini, "tabConnection", "ePort", K::Integer, 8000, "", {}, 0, 65535},
    {Opt::cbMyIPAdress, S::Ini, "tabConnection", "cbMyIPAdress", K::ItemIndex, -1},
    {Opt::eMyCustomIP, S::Ini, "tabConnection", "eMyCustomIP", K::Text},
    {Opt::rbSelectIP, S::Ini, "tabConnection", "rbSelectIP", K::Radio, 1, "", {}, 0, 0, kAddressGroup},
    {Opt::rbIPCustom, S::Ini, "tabConnection", "rbIPCustom", K::Radio, 0, "", {}, 0, 0, kAddressGroup},
    {Opt::cbBitrate, S::Ini, "tabSound", "cbBitrate", K::ItemIndex, 0, "", kBitrateItems},
    // The output device of pre-listening and listening to the station, by name; the list is the machine's.
    {Opt::cbPreviewDevice, S::Ini, "tabSound", "cbPreviewDevice", K::Text, 0, "По умолчанию"},
    {Opt::chVPanelAddFiles, S::Ini, "gbPanels", "chVPanelAddFiles", K::Flag, 1},
    {Opt::chUseSkin, S::Ini, "tabView", "chUseSkin", K::Flag, 1},
    {Opt::cbFileListDBActionDblClick, S::Ini, "tabFileListDB", "cbFileListDBActionDblClick", K::ItemIndex, 0, "",
     kLibraryDoubleClickItems},
    {Opt::chRemoveID3Text, S::Ini, "tabFileListDB", "chRemoveID3Text", K::Flag, 1},
    // The library's quick-search column and its sort ("Artist ASC"), kept from run to run; not in the dialog.
    {Opt::pmFindTableColumns, S::Ini, "sPanel5", "pmFindTableColumns", K::ItemIndex, 1, "", kSearchColumnItems},
    {Opt::DBGridSort, S::Ini, "sPanel5", "DBGridSort", K::Text},
    {Opt::cbPlayListActionDblClick, S::Ini, "tabPlayListSettings", "cbPlayListActionDblClick", K::ItemIndex, 0, "",
     kPlaylistDoubleClickItems},
    {Opt::chLoadLastPlaylist, S::Ini, "tabPlayListSettings", "chLoadLastPlaylist", K::Flag, 1},
    {Opt::rbPlayModeRemovePrev,
     S::Ini,
     "sGroupBox2",
     "rbPlayModeRemovePrev",
     K::Radio,
     0,
     "",
     {},
     0,
     0,
     kPlayModeGroup},
    {Opt::rbPlayModeDefault, S::Ini, "sGroupBox2", "rbPlayModeDefault", K::Radio, 1, "", {}, 0, 0, kPlayModeGroup},
    {Opt::chPeakShow, S::Ini, "tabSpectrum", "chPeakShow", K::Flag, 1},
    {Opt::cbSPCTDrawType, S::Ini, "tabSpectrum", "cbSPCTDrawType", K::ItemIndex, 1, "", kSpectrumStyleItems},
    {Opt::chSPCTImg, S::Ini, "tabSpectrum", "chSPCTImg", K::Flag, 0},
    {Opt::chNotifyDeleteFileFromDB, S::Ini, "gbNotifications", "chNotifyDeleteFileFromDB", K::Flag, 1},
    {Opt::chNotifyStopStation, S::Ini, "gbNotifications", "chNotifyStopStation", K::Flag, 1},
    {Opt::chShowBaloons, S::Ini, "sGroupBox3", "chShowBaloons", K::Flag, 1},
    {Opt::chCheckUpdates, S::Ini, "sGroupBox3", "chCheckUpdates", K::Flag, 1},
    // Where the update check looks; stored but not offered in the dialog. Empty: the station asks no one.
    {Opt::UpdateURL, S::Ini, "sGroupBox3", "UpdateURL", K::Text},
    // Per-track gain from the loudness analysis: off, the sound is as recorded. Target in LUFS, peak limit in dBTP.
    {Opt::chNormalizeLoudness, S::Ini, "tabLoudness", "chNormalizeLoudness", K::Flag, 0},
    {Opt::eTargetLoudness, S::Ini, "tabLoudness", "eTargetLoudness", K::Integer, -16, "", {}, -30, -8},
    {Opt::eMaxTruePeak, S::Ini, "tabLoudness", "eMaxTruePeak", K::Integer, -1, "", {}, -6, 0},
    // Auto-fill: the list refills itself from the library by the rotation rules. The pool is the whole library
    // or a filter preset, by name, so it survives presets being added and removed.
    {Opt::chAutoFill, S::Ini, "tabAutoFill", "chAutoFill", K::Flag, 0},
    {Opt::eAutoFillAhead, S::Ini, "tabAutoFill", "eAutoFillAhead", K::Integer, 3, "", {}, 1, 100},
    {Opt::cbAutoFillPool, S::Ini, "tabAutoFill", "cbAutoFillPool", K::Text, 0, "Вся библиотека"},
    {Opt::eArtistSeparation, S::Ini, "tabAutoFill", "eArtistSeparation", K::Integer, 60, "", {}, 0, 10080},
    {Opt::eTitleSeparation, S::Ini, "tabAutoFill", "eTitleSeparation", K::Integer, 180, "", {}, 0, 10080},
    // Dead air is never intended, so the watch is on out of the box; the threshold is in dBFS.
    {Opt::chSilenceWatchdog, S::Ini, "tabAir", "chSilenceWatchdog", K::Flag, 1},
    {Opt::eSilenceThreshold, S::Ini, "tabAir", "eSilenceThreshold", K::Integer, -50, "", {}, -90, -10},
    {Opt::eSilenceSeconds, S::Ini, "tabAir", "eSilenceSeconds", K::Integer, 15, "", {}, 1, 600},
    {Opt::eFallbackFolder, S::Ini, "tabAir", "eFallbackFolder", K::Text},
    {Opt::chStartOnAir, S::Ini, "tabAir", "chStartOnAir", K::Flag, 0},
    {Opt::chAutostart, S::Ini, "tabAir", "chAutostart", K::Flag, 0},
    {Opt::chRecordAir, S::Ini, "tabAir", "chRecordAir", K::Flag, 0},
    {Opt::eRecordAirFolder, S::Ini, "tabAir", "eRecordAirFolder", K::Text},
    {Opt::eRecordAirDays, S::Ini, "tabAir", "eRecordAirDays", K::Integer, 30, "", {}, 1, 3650},
    // The listener page and the remote control of the listener server.
    {Opt::chListenerPage, S::Ini, "tabWeb", "chListenerPage", K::Flag, 1},
    {Opt::chRemoteControl, S::Ini, "tabWeb", "chRemoteControl", K::Flag, 0},
    {Opt::eRemotePassword, S::Ini, "tabWeb", "eRemotePassword", K::PasswordHash},
    {Opt::chShowID3InfoOnSite, S::Ini, "tabIntegration", "chShowID3InfoOnSite", K::Flag, 1},
    // Empty: nothing is reported until the operator names the site.
    {Opt::eIntegrationHost, S::Ini, "tabIntegration", "eIntegrationHost", K::Text},
    {Opt::chShowListenCountOnSite, S::Ini, "tabIntegration", "chShowListenCountOnSite", K::Flag, 1},
    {Opt::chUseIntegration, S::Ini, "tabIntegration", "chUseIntegration", K::Flag, 1},
    {Opt::chRelay, S::Ini, "tabRelay", "chRelay", K::Flag, 0},
    {Opt::eRelayHost, S::Ini, "tabRelay", "eRelayHost", K::Text},
    {Opt::eRelayPort, S::Ini, "tabRelay", "eRelayPort", K::Integer, 8000, "", {}, 1, 65535},
    {Opt::eRelayMount, S::Ini, "tabRelay", "eRelayMount", K::Text, 0, "/marvolin"},
    {Opt::eRelayUser, S::Ini, "tabRelay", "eRelayUser", K::Text, 0, "source"},
    {Opt::eRelayPassword, S::Ini, "tabRelay", "eRelayPassword", K::Text},
    {Opt::eRelayName, S::Ini, "tabRelay", "eRelayName", K::Text},
    {Opt::eRelayGenre, S::Ini, "tabRelay", "eRelayGenre", K::Text},
    {Opt::eRelayDescription, S::Ini, "tabRelay", "eRelayDescription", K::Text},
    // The listener limit of the listeners window: kept, so an unattended station keeps it across restarts.
    {Opt::eMaxUsers, S::Ini, "ClientsF", "eMaxUsers", K::Integer, 16, "", {}, 0, 1000000},
    {Opt::mRemoveID3Text, S::Texts, "", "mRemoveID3Text", K::Memo},
    {Opt::mGenreList, S::Texts, "", "mGenreList", K::Memo},
    {Opt::tbSPCTCount, S::Session, "", "tbSPCTCount", K::Integer, 50, "", {}, 0, 255},
    {Opt::tbSPCTWidth, S::Session, "", "tbSPCTWidth", K::Integer, 3, "", {}, 0, 10},
    {Opt::tbSPCTSpeed, S::Session, "", "tbSPCTSpeed", K::Integer, 30, "", {}, 0, 50},
    {Opt::colSPCTPen1, S::Session, "", "colSPCTPen1", K::Colour, 0x008000},
    {Opt::colSPCTPen2, S::Session, "", "colSPCTPen2", K::Colour, 0x0000FF},
    {Opt::colSPCTPen3, S::Session, "", "colSPCTPen3", K::Colour, 0x808080},
    {Opt::lbSPCT3dDrawType, S::Session, "", "lbSPCT3dDrawType", K::ItemIndex, -1, "", kSpectrum3dItems},
}};

constexpr bool rowsFollowTheEnum() {
    for (size_t i = 0; i < kRows.size(); ++i)
        if (static_cast<size_t>(kRows[i].id) != i)
            return false;
    return true;
}
static_assert(rowsFollowTheEnum(), "option rows must be in the order of Opt");

}  // namespace

std::span<const OptionRow> optionTable() {
    return kRows;
}

const OptionRow& optionRow(Opt id) {
    return kRows[static_cast<size_t>(id)];
}
