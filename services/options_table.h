#pragma once

#include <span>

// Every option of the program, one row each: where it is stored, the control that edits it (its key), its kind
// and its default. The settings dialog binds its controls by these keys, the store reads and writes by them, and
// every reader asks the Options model by Opt. Adding an option is adding a row.

enum class Opt {
    ePort,
    cbMyIPAdress,
    eMyCustomIP,
    rbSelectIP,
    rbIPCustom,
    cbBitrate,
    cbPreviewDevice,
    chVPanelAddFiles,
    chUseSkin,
    cbFileListDBActionDblClick,
    chRemoveID3Text,
    pmFindTableColumns,
    DBGridSort,
    cbPlayListActionDblClick,
    chLoadLastPlaylist,
    rbPlayModeRemovePrev,
    rbPlayModeDefault,
    chPeakShow,
    cbSPCTDrawType,
    chSPCTImg,
    chNotifyDeleteFileFromDB,
    chNotifyStopStation,
    chShowBaloons,
    chCheckUpdates,
    UpdateURL,
    chNormalizeLoudness,
    eTargetLoudness,
    eMaxTruePeak,
    chAutoFill,
    eAutoFillAhead,
    cbAutoFillPool,
    eArtistSeparation,
    eTitleSeparation,
    // The air left alone: silence watch, fallback folder, start on its own, recording of the air.
    chSilenceWatchdog,
    eSilenceThreshold,
    eSilenceSeconds,
    eFallbackFolder,
    chStartOnAir,
    chAutostart,
    chRecordAir,
    eRecordAirFolder,
    eRecordAirDays,
    chListenerPage,
    chRemoteControl,
    eRemotePassword,
    chShowID3InfoOnSite,
    eIntegrationHost,
    chShowListenCountOnSite,
    chUseIntegration,
    chRelay,
    eRelayHost,
    eRelayPort,
    eRelayMount,
    eRelayUser,
    eRelayPassword,
    eRelayName,
    eRelayGenre,
    eRelayDescription,
    eMaxUsers,
    mRemoveID3Text,
    mGenreList,
    tbSPCTCount,
    tbSPCTWidth,
    tbSPCTSpeed,
    colSPCTPen1,
    colSPCTPen2,
    colSPCTPen3,
    lbSPCT3dDrawType,
    Count,
};

enum class OptionKind {
    Text,          // edit field
    Integer,       // spin box or slider, within minimum..maximum
    ItemIndex,     // selected item of a list, -1 for none
    Flag,          // check box
    Radio,         // radio button; ticking one clears the others of its group
    Memo,          // lines, kept in "Texts/<key>.txt"
    Colour,        // $BBGGRR
    PasswordHash,  // password field; the option holds only the hash of what was typed (services/secrets.h)
};

enum class OptionStorage {
    Ini,      // "settings.ini", in the row's section
    Texts,    // its own file in "Texts"
    Session,  // not stored: starts from its default at every program start
};

struct OptionRow {
    Opt id;
    OptionStorage storage;
    const char* section;
    const char* key;
    OptionKind kind;
    int defaultNumber = 0;
    const char* defaultText = "";
    std::span<const char* const> items = {};
    int minimum = 0;
    int maximum = 0;
    int radioGroup = 0;
};

std::span<const OptionRow> optionTable();
const OptionRow& optionRow(Opt id);
