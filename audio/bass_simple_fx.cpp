#include "audio/bass_simple_fx.h"

#include <algorithm>

#include "audio/audio_library.h"
#include "audio/engine/engine.h"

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

int TIntList::indexOf(int value) {
    const auto found = std::find(m_values.begin(), m_values.end(), value);
    lastind = found == m_values.end() ? -1 : static_cast<int>(found - m_values.begin());
    return lastind;
}

TBassEqalizer::TBassEqalizer(TBassSimpleFX& player) : m_player(player) {}

void TBassEqalizer::AutoLoad() {
    fxHz.Clear();
    fxHzpos.Clear();
    for (int hz : DefaultEqBands)
        HzAdd(hz);
}

void TBassEqalizer::HzAdd(int hz) {
    if (fxHz.indexOf(hz) >= 0)
        return;
    // A channel carries a fixed set of bands: the player lets its channel go.
    if (m_player.Loaded)
        m_player.Reset();
    fxHz.Add(hz);
    fxHzpos.Add(0);
}

void TBassEqalizer::HzRemove(int hz) {
    const int index = fxHz.indexOf(hz);
    if (index < 0)
        return;
    if (m_player.Loaded)
        m_player.Reset();
    fxHz.Delete(index);
    fxHzpos.Delete(index);
}

int TBassEqalizer::ReadHz(int index) const {
    return index >= 0 && index < fxHz.Count() ? fxHz.Rc(index) : -1;
}

int TBassEqalizer::HzLevel(int hz) {
    const int index = fxHz.indexOf(hz);
    return index < 0 ? 0 : fxHzpos.Rc(index);
}

void TBassEqalizer::setHzLevel(int hz, int gain) {
    const int index = fxHz.indexOf(hz);
    if (index < 0)
        return;
    fxHzpos.Wc(index, gain);
    if (m_player.Loaded)
        sendBands();
}

void TBassEqalizer::setBalance(int value) {
    Rbalance = std::clamp(value, -100, 100);
    if (m_player.Status() != -1)
        m_player.library().engine().setPan(m_player.Stream, static_cast<float>(Rbalance) / 100.0f);
}

void TBassEqalizer::Reset() {
    if (m_player.Loaded)
        m_player.FreeStream();
    fxHz.Clear();
    fxHzpos.Clear();
    setBalance(0);
}

void TBassEqalizer::sendBands() {
    std::vector<engine::PeakingBand> bands;
    bands.reserve(static_cast<size_t>(fxHz.Count()));
    for (int i = 0; i < fxHz.Count(); ++i)
        bands.push_back({static_cast<float>(fxHz.Rc(i)), BandWidth, static_cast<float>(fxHzpos.Rc(i))});
    m_player.library().engine().setEqBands(m_player.Stream, bands);
}

void TBassEqalizer::ApplyToChannel() {
    if (m_player.Status() == -1 || fxHz.Count() == 0)
        return;
    fx = 1;
    sendBands();
    setBalance(Rbalance);
}

TBassSimpleFX::TBassSimpleFX(AudioLibrary& library, Prompt& prompt, QObject* parent)
    : TBassSimple(library, prompt, parent), Eqalizer(std::make_unique<TBassEqalizer>(*this)) {
    library.StreamFlags = AudioLibrary::kFloatFlag;
}

bool TBassSimpleFX::FloatDSP() const {
    return library().StreamFlags == AudioLibrary::kFloatFlag;
}

void TBassSimpleFX::setFloatDSP(bool on) {
    ProcessPause();
    library().StreamFlags = on ? AudioLibrary::kFloatFlag : 0;
    ProcessContinue();
}

void TBassSimpleFX::LoadChannel() {
    TBassSimple::LoadChannel();
    Eqalizer->ApplyToChannel();
}
