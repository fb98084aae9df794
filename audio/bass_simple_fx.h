#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

#include "audio/bass_simple.h"

class TBassSimpleFX;

// The ten-band equalizer and the left/right balance of the station's player. Bands and gains live here, so
// every new channel of the player gets them again.
class TBassEqalizer {
public:
    explicit TBassEqalizer(TBassSimpleFX& player);

    struct Band {
        int hz = 0;    // centre
        int gain = 0;  // dB
    };

    const std::vector<Band>& bands() const { return m_bands; }

    void AutoLoad();
    void HzAdd(int hz);
    int ReadHz(int index) const;
    int HzLevel(int hz);
    void setHzLevel(int hz, int gain);
    int Balance() const { return m_balance; }
    void setBalance(int value);
    void Reset();
    void ApplyToChannel();

private:
    // The band at `hz`, or end.
    std::vector<Band>::iterator find(int hz);
    void sendBands();

    static constexpr float kBandWidth = 0.7f;  // octaves

    TBassSimpleFX& m_player;
    std::vector<Band> m_bands;
    int m_balance = 0;
};

// The station's player: a channel with the equalizer.
class TBassSimpleFX : public TBassSimple {
    Q_OBJECT
public:
    explicit TBassSimpleFX(AudioLibrary& library, QObject* parent = nullptr);

    TBassEqalizer& Eqalizer() { return *m_eqalizer; }

    // Floating-point channels: the engine always works in floating point, so this only records the choice.
    bool FloatDSP() const;

protected:
    AudioResult LoadChannel() override;

private:
    std::unique_ptr<TBassEqalizer> m_eqalizer;
};

extern const std::array<int, 10> DefaultEqBands;
extern const std::array<const char*, 18> EqPresetNames;
extern const std::array<std::array<qint16, 10>, 18> EqPresetLevels;
