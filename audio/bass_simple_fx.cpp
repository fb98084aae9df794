/*
 * Keeps a list of equalizer bands (centre frequency and gain in dB) and a left/right balance, and
 * sends them to the player's engine channel as peaking filters and a pan. TBassEqalizer holds a
 * reference to its owning TBassSimpleFX and calls back into it. Adding a band resets a loaded
 * player. Changing a gain resends the whole list. TBassSimpleFX::LoadChannel runs the base load
 * and then ApplyToChannel, so each new channel gets the stored bands and balance again.
 */
#include "audio/bass_simple_fx.h"

#include <algorithm>

#include "audio/audio_library.h"
#include "audio/engine/engine.h"

// AutoLoad adds these in this order. Each row of EqPresetLevels has one entry per frequency here,
// and both preset tables have 18 rows.
const std::array<int, 10> DefaultEqBands = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

const std::array<const char*, 18> EqPresetNames = {"Default", "Acoustic", "Techno", "Blues",  "Classical", "Country",
                                                   "Dance",   "Folk",     "Grunge", "Jazz",   "Metal",     "NewAge",
                                                   "Oldies",  "Opera",    "Rap",    "Reggae", "Rock",      "Speech"};

const std::array<std::array<qint16, 10>, 18> EqPresetLevels = {{
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 1, 2, 0, 0, 0, 0, 0, 2, 2},
    {-6, 1, 4, -1, -1, -2, 0, 0, 5, 5},
    {-1, 0, 1, 1, 0, 0, 0, 0, -1, -3},
    {0, 6, 6, 3, 0, 0, 0, 0, 2, 2},
    {-1, 0, 0, 2, 2, 0, 0, 0, 3, 3},
    {-1, 4, 5, 1, -1, -1, 0, 0, 4, 4},
    {-1, 0, 1, 0, 2, 0, 0, 0, 2, 0},
    {-4, 0, 0, -2, 0, 0, 2, 3, 0, -3},
    {0, 0, 0, 3, 3, 3, 0, 2, 4, 4},
    {-4, 0, 0, 0, 0, 0, 3, 0, 3, 1},
    {0, 3, 3, 0, 0, 0, 0, 0, 1, 1},
    {-2, 0, 2, 1, 0, 0, 0, 0, -2, -5},
    {0, 0, 0, 3, 4, 2, 5, 2, 0, 0},
    {-1, 0, 2, 2, -1, -1, 0, 0, 4, 6},
    {-1, 0, 0, -3, 0, 3, 4, 0, 3, 4},
    {-1, 1, 2, 3, -1, -1, 0, 0, 4, 4},
    {-2, 0, 2, 1, 0, 0, 0, 0, -2, -5},
}};

TBassEqalizer::TBassEqalizer(TBassSimpleFX& player) : m_player(player) {}

// A linear search; HzAdd never stores a frequency twice, so at most one band matches.
std::vector<TBassEqalizer::Band>::iterator TBassEqalizer::find(int hz) {
    return std::find_if(m_bands.begin(), m_bands.end(), [hz](const Band& band) { return band.hz == hz; });
}

// Clearing first makes AutoLoad start from a flat list of exactly these ten bands, each at 0 dB.
void TBassEqalizer::AutoLoad() {
    m_bands.clear();
    for (int hz : DefaultEqBands)
        HzAdd(hz);
}

void TBassEqalizer::HzAdd(int hz) {
    if (find(hz) != m_bands.end())
        return;
    // A channel carries a fixed set of bands: the player lets its channel go.
    if (m_player.Loaded())
        m_player.Reset();
    m_bands.push_back({hz, 0});
}

// An index outside the list gives -1, e.g. index 10 with the ten default bands.
int TBassEqalizer::ReadHz(int index) const {
    return index >= 0 && index < static_cast<int>(m_bands.size()) ? m_bands[static_cast<size_t>(index)].hz : -1;
}

// An unknown frequency reads as 0 dB, the same as a flat band.
int TBassEqalizer::HzLevel(int hz) {
    const auto band = find(hz);
    return band == m_bands.end() ? 0 : band->gain;
}

// An unknown frequency is ignored; on a loaded player the whole list is resent, not only this
// band.
void TBassEqalizer::setHzLevel(int hz, int gain) {
    const auto band = find(hz);
    if (band == m_bands.end())
        return;
    band->gain = gain;
    if (m_player.Loaded())
        sendBands();
}

// The value is kept even with no channel, so ApplyToChannel can set it later; e.g. 150 is stored
// as 100 and sent as pan 1.0, and -30 as -0.3.
void TBassEqalizer::setBalance(int value) {
    m_balance = std::clamp(value, -100, 100);
    if (m_player.Status() != PlayerStatus::NoChannel)
        m_player.library().engine().setPan(m_player.Stream(), static_cast<float>(m_balance) / 100.0f);
}

void TBassEqalizer::Reset() {
    if (m_player.Loaded())
        m_player.FreeStream();
    m_bands.clear();
    // Besides emptying the bands, Reset sets the balance back to centre.
    setBalance(0);
}

void TBassEqalizer::sendBands() {
    std::vector<engine::PeakingBand> peaking;
    peaking.reserve(m_bands.size());
    for (const Band& band : m_bands)
        peaking.push_back({static_cast<float>(band.hz), kBandWidth, static_cast<float>(band.gain)});
    m_player.library().engine().setEqBands(m_player.Stream(), peaking);
}

void TBassEqalizer::ApplyToChannel() {
    // With no bands, the stored balance is not applied to the new channel either.
    if (m_player.Status() == PlayerStatus::NoChannel || m_bands.empty())
        return;
    sendBands();
    setBalance(m_balance);
}

TBassSimpleFX::TBassSimpleFX(AudioLibrary& library, QObject* parent)
    : TBassSimple(library, parent), m_eqalizer(std::make_unique<TBassEqalizer>(*this)) {
    // Every stream made after this is floating point; TBassSimpleServer::Start refuses to start
    // while this flag is set.
    library.setStreamFlags(AudioLibrary::kFloatFlag);
}

bool TBassSimpleFX::FloatDSP() const {
    return library().StreamFlags() == AudioLibrary::kFloatFlag;
}

AudioResult TBassSimpleFX::LoadChannel() {
    // The base result is returned unchanged; ApplyToChannel does nothing when the load left no
    // channel.
    AudioResult loaded = TBassSimple::LoadChannel();
    m_eqalizer->ApplyToChannel();
    return loaded;
}
