#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

#include "audio/bass_simple.h"

// A list of integers that remembers where its last search found a value.
class TIntList {
public:
    int lastind = -1;

    void Add(int value) { m_values.push_back(value); }
    int indexOf(int value);
    int Rc(int index) const { return m_values[static_cast<size_t>(index)]; }
    void Wc(int index, int value) { m_values[static_cast<size_t>(index)] = value; }
    void Delete(int index) { m_values.erase(m_values.begin() + index); }
    void Clear() { m_values.clear(); }
    int Count() const { return static_cast<int>(m_values.size()); }

private:
    std::vector<int> m_values;
};

class TBassSimpleFX;

// The ten-band equalizer and the left/right balance of the station's player. Bands and gains live here, so
// every new channel of the player gets them again.
class TBassEqalizer {
public:
    explicit TBassEqalizer(TBassSimpleFX& player);

    int Rbalance = 0;
    TIntList fxHz;     // centre of each band in hertz
    quint32 fx = 0;    // 1 while the current channel carries the effect
    TIntList fxHzpos;  // gain of each band in dB
    float BandWidth = 0.7f;

    void AutoLoad();
    void HzAdd(int hz);
    void HzRemove(int hz);
    int ReadHz(int index) const;
    int HzLevel(int hz);
    void setHzLevel(int hz, int gain);
    int Balance() const { return Rbalance; }
    void setBalance(int value);
    void Reset();
    void ApplyToChannel();

private:
    void sendBands();
    TBassSimpleFX& m_player;
};

// The station's player: a channel with the equalizer.
class TBassSimpleFX : public TBassSimple {
    Q_OBJECT
public:
    TBassSimpleFX(AudioLibrary& library, Prompt& prompt, QObject* parent = nullptr);

    std::unique_ptr<TBassEqalizer> Eqalizer;

    // Floating-point channels: the engine always works in floating point, so this only records the choice.
    bool FloatDSP() const;
    void setFloatDSP(bool on);

protected:
    void LoadChannel() override;
};

extern const std::array<int, 10> DefaultEqBands;
extern const std::array<const char*, 18> EqPresetNames;
extern const std::array<std::array<qint16, 10>, 18> EqPresetLevels;
