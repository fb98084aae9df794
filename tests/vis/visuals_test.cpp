// The pictures of the visual panel, drawn from a known tone.
#include <cmath>

#include "services/options.h"
#include "tests/vis/vis_fixture.h"
#include "vis/reference_levels.h"
#include "vis/visual_settings.h"

using namespace Qt::StringLiterals;

namespace {

class VisualsTest : public VisFixture {
protected:
    // The frequency at the centre of a bin of a `points`-sample FFT.
    static double binFrequency(int bin, int points) { return bin * 44100.0 / points; }
    // The height of each spectrum bar, read from the picture (the middle column of each bar).
    std::vector<int> barHeights() {
        const QImage frame = visuals.spectrumScreen.frame();
        const TSpectrum& s = visuals.SPCT;
        std::vector<int> heights;
        for (int r = 0; r < s.LineCount; ++r) {
            // Bars are LineWidth wide with a one-pixel gap and begin at DrawX. Bars that would
            // start past the frame's width are skipped, so the result can have fewer than
            // LineCount entries.
            const int x = (s.LineWidth + 1) * r + s.DrawX + s.LineWidth / 2;
            if (x < frame.width())
                heights.push_back(litInColumn(frame, x));
        }
        return heights;
    }
};

TEST_F(VisualsTest, TheSpectrumsHighestBarStandsAtTheTonesFrequency) {
    // These are bins of a 512-point FFT, with five bins to each of the 50 bands.
    for (int bin : {30, 58, 100}) {
        SCOPED_TRACE(bin);
        playTone(0.5, binFrequency(bin, 512));
        // Bars and peaks outlive a stop; the tone before would still be falling.
        visuals.SPCT.FFTFallOff.fill(0);
        visuals.SPCT.FFTPeacks.fill(0);
        visuals.SPCT.StartDraw();
        visuals.SPCT.tick();
        const std::vector<int> heights = barHeights();
        const auto highest = std::max_element(heights.begin(), heights.end());
        const int band = static_cast<int>(highest - heights.begin());
        // bin / 5 gives bands 6, 11.6 and 20 for the three tones; the highest bar must lie within
        // one band of that.
        EXPECT_NEAR(band, bin / 5.0, 1) << "50 bands of 5 bins";
        EXPECT_GE(*highest, 45) << "a bin louder than its reference stands at 1 / 1.05 of the panel";
        for (size_t r = 0; r < heights.size(); ++r) {
            // Only bands more than two away from the tone's band (bin / 5 in whole numbers) must
            // be under half the highest bar.
            if (std::abs(static_cast<int>(r) - bin / 5) > 2) {
                EXPECT_LT(heights[r], *highest / 2) << "band " << r;
            }
        }
        player.Stop();
    }
}

TEST_F(VisualsTest, SpectrumSettingsChangeWhatIsDrawnAtOnce) {
    Options options;
    VisualSettings settings(options, visuals.SPCT, visuals.SPCT3d);
    playTone(0.5, binFrequency(40, 512));
    TSpectrum& s = visuals.SPCT;
    s.StartDraw();

    // Each option change is applied at once by VisualSettings, with no restart, before the next
    // tick.
    options.setInteger(Opt::tbSPCTCount, 10);
    options.setInteger(Opt::tbSPCTWidth, 8);
    options.setInteger(Opt::colSPCTPen1, 0xFF0000);  // blue, as stored
    s.tick();
    QImage frame = visuals.spectrumScreen.frame();
    const int bottom = frame.height() - 1;
    // Band 1 of 10 (bins 25 to 50) holds the tone: 8 columns from x = 9 + 2, then a gap.
    for (int x = 9 + 2; x < 9 + 2 + 8; ++x)
        EXPECT_EQ(frame.pixelColor(x, bottom), QColor(Qt::blue)) << x;
    // x = 19 is the single gap column after band 1's eight columns (11..18).
    EXPECT_EQ(frame.pixelColor(9 + 2 + 8, bottom), QColor(Qt::black)) << "the space between bars";

    options.setInteger(Opt::cbSPCTDrawType, 0);  // solid: one-pixel columns side by side
    s.StartDraw();
    s.tick();
    frame = visuals.spectrumScreen.frame();
    // In the solid type, band 1 is the single column x = 3. With ten bands, columns 2..11 are
    // used, and x = 12 stays black.
    EXPECT_EQ(frame.pixelColor(2 + 1, bottom), QColor(Qt::blue));
    EXPECT_EQ(frame.pixelColor(2 + 10, bottom), QColor(Qt::black)) << "only ten columns";

    options.setInteger(Opt::tbSPCTCount, 0);
    s.tick();
    // A count of 0 is raised to the lower bound of 3.
    EXPECT_EQ(s.LineCount, 3) << "kept within 3 to 255";
}

TEST_F(VisualsTest, BarsAndPeaksFallAtTheirSpeeds) {
    playTone(0.5, binFrequency(58, 512));
    TSpectrum& s = visuals.SPCT;
    s.StartDraw();
    s.tick();
    // Bin 58 falls in band 11 (58 / 5, truncated).
    const float bar = s.FFTFallOff[11];
    const float peak = s.FFTPeacks[11];
    ASSERT_GT(bar, 40);
    player.Stop();  // silence from here on
    for (int frame = 1; frame <= 3; ++frame) {
        s.DrawFrame();
        // Bars fall 3 units per frame and stop at 0; peaks fall 0.7 per frame. For instance, a bar
        // of 45 reads 42, 39 and 36.
        EXPECT_FLOAT_EQ(s.FFTFallOff[11], std::max(bar - 3.0f * static_cast<float>(frame), 0.0f));
        EXPECT_NEAR(s.FFTPeacks[11], peak - 0.7f * static_cast<float>(frame), 1e-4);
    }
    const QImage picture = visuals.spectrumScreen.frame();
    // The bars here repeat every 4 pixels from x = 2, so band 11 starts at x = 46, and x + 1 lies
    // inside it.
    const int x = 4 * 11 + 2;
    // After three frames the bar has fallen by 9. The column holds that many lit pixels plus one
    // for the peak mark.
    EXPECT_EQ(litInColumn(picture, x + 1), static_cast<int>(std::lrint(bar - 9)) + 1) << "the bar and its peak mark";
    // Row 51 is the bottom of the 52-pixel panel, and the peak has dropped 2.1 after three frames.
    EXPECT_EQ(picture.pixelColor(x, 51 - static_cast<int>(std::lrint(peak - 2.1f))), s.PeakColor) << "its peak";
}

TEST_F(VisualsTest, OscilloscopeCrossesTheCentreAsOftenAsTheTone) {
    TOcilloScopeFX& os = visuals.os;
    os.setWidth(400);
    // 2205 Hz: a period of 20 samples, so 400 columns hold 20 periods and 40 crossings.
    playTone(0.5, 2205);
    os.tick();
    const QImage frame = visuals.spectrumScreen.frame();
    const int centre = os.ScopeOff / 2;
    int crossings = 0;
    bool inside = false;
    for (int x = 0; x < os.Width(); ++x) {
        const bool lit = frame.pixelColor(x, centre) != QColor(Qt::black);
        // A crossing is counted at the start of each lit run along the centre row. A sine crosses
        // twice per period, so 20 periods give 40.
        crossings += lit && !inside;
        inside = lit;
    }
    EXPECT_NEAR(crossings, 40, 1);
    // Half scale reaches a quarter of the height from the centre.
    int top = os.ScopeOff, lowest = 0;
    for (int y = 0; y < os.ScopeOff; ++y)
        if (litInRow(frame, y) > 0) {
            top = std::min(top, y);
            lowest = std::max(lowest, y);
        }
    EXPECT_NEAR(top, os.ScopeOff / 4.0, 2);
    EXPECT_NEAR(lowest, os.ScopeOff * 3 / 4.0, 2);
}

TEST_F(VisualsTest, NeedlesPointAtTheLevel) {
    TAimpVis& meter = visuals.aimp;
    for (double amplitude : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(amplitude);
        playTone(amplitude);
        meter.StartDraw();
        meter.tick();
        const double level = visuals.tap.ChannelLevel(false).left;
        // A level of 0 points the needle at 1.2π, and a level of 1 at (0.45 + 1.2)π = 1.65π.
        // Screen y grows downward, so both angles point above the pivot.
        const double expected = (level * 0.6 * 0.75 + 1.2) * M_PI;
        // The needle's far end: the needle-coloured pixel farthest from the left pivot (46, 44).
        const QImage frame = visuals.spectrumScreen.frame();
        double farthest = 0, angle = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < 92; ++x)
                if (frame.pixelColor(x, y) == meter.PenColor) {
                    const double d = std::hypot(x - 46, y - 44);
                    if (d > farthest) {
                        farthest = d;
                        // atan2 gives -π..π; adding 2π brings an upward-left needle into the
                        // 1.2π..1.65π range of the expectation.
                        angle = std::atan2(y - 44, x - 46) + 2 * M_PI;
                    }
                }
        EXPECT_NEAR(farthest, 35, 2) << "needle length";
        EXPECT_NEAR(angle, expected, 0.06) << "radians";
        player.Stop();
    }
    // Falling back: 0.04 of the scale per frame.
    meter.max1 = 1;
    // With silence the level is 0, below max1, so the needle falls by the speed: 1 - 0.04 = 0.96.
    meter.tick();
    EXPECT_FLOAT_EQ(meter.max1, 0.96f);
}

TEST_F(VisualsTest, DrawingLeavesTheSoundAndTheLevelsAlone) {
    // The same tone twice from its start: once with every visual drawing after each block, once with none.
    std::vector<float> heard[2];
    std::vector<double> levels[2];
    for (int run = 0; run < 2; ++run) {
        const bool drawing = run == 0;
        // frames = 0 makes playTone render nothing, so both runs render the same 16 blocks from
        // the start of the tone.
        playTone(0.5, 440, 0);
        sink->kept.clear();
        render(16 * engine::Engine::kBlockFrames, [&] {
            if (drawing)
                for (TBassSimpleVis* v : std::initializer_list<TBassSimpleVis*>{
                         &visuals.ch, &visuals.SPCT, &visuals.SPCT3d, &visuals.os, &visuals.aimp})
                    v->DrawFrame();
            // The level is read, then Channel() is sampled, after every block, with or without
            // drawing.
            player.ChannelLevel(false);
            levels[run].push_back(player.Channel().left);
        });
        heard[run] = sink->kept;
        player.Stop();
    }
    ASSERT_FALSE(heard[0].empty());
    // Comparing the sink's samples exactly means drawing must not consume or alter any audio.
    EXPECT_EQ(heard[0], heard[1]);
    EXPECT_EQ(levels[0], levels[1]);
}

TEST_F(VisualsTest, Spectrum3dPaintsTheTonesRowInTheLoudColour) {
    TSpectrum3D& s = visuals.SPCT3d;
    s.chooseDrawType(TSpectrum3D::Bins128);
    ASSERT_EQ(s.Height(), 128);
    // Bin 20 of 256 points is about 3445 Hz.
    playTone(0.5, binFrequency(20, 256));
    s.StartDraw();
    s.tick();
    const QImage frame = visuals.spectrumScreen.frame();
    // Position p is row H - p; a magnitude above its reference is painted with level 243.
    EXPECT_EQ(frame.pixel(0, 128 - 20), s.BitGradArray[243]);
    // After one tick the cursor has moved to column 1, and a second tick brings SpecPos to 2.
    EXPECT_EQ(frame.pixelColor(1, 5), s.PenColor2) << "the cursor stands at the next column";
    s.tick();
    EXPECT_EQ(s.SpecPos, 2);
}

}  // namespace

namespace {

TEST(ReferenceLevels, PassThroughTheMeasuredValuesAlongTheLoudnessCurve) {
    // The table has 256 entries, one per bin; each measured value must match to within a relative
    // error of 1e-5.
    const auto& table = SpectrumReferenceLevels();
    const std::pair<int, double> measured[] = {{0, 0.388757},    {1, 0.929645},    {2, 0.681832},    {16, 0.126223},
                                               {32, 0.265131},   {48, 0.245758},   {64, 0.0809397},  {96, 0.0521326},
                                               {128, 0.0615014}, {160, 0.0381477}, {192, 0.0239688}, {224, 0.0117938},
                                               {240, 0.0051894}, {255, 0.0002506}};
    for (const auto& [bin, level] : measured)
        EXPECT_NEAR(table[static_cast<size_t>(bin)], level, level * 1e-5) << bin;
    EXPECT_EQ(std::max_element(table.begin(), table.end()) - table.begin(), 1) << "the maximum is at bin 1";
    for (int bin = 21; bin <= 46; ++bin)
        EXPECT_TRUE(table[static_cast<size_t>(bin)] >= 0.19f && table[static_cast<size_t>(bin)] <= 0.35f) << bin;
    for (int bin = 248; bin <= 255; ++bin)
        EXPECT_TRUE(table[static_cast<size_t>(bin)] >= 0.00025f && table[static_cast<size_t>(bin)] <= 0.0004f) << bin;
    // Each neighbour-to-neighbour ratio must lie between 0.4 and 2.5, so the curve has no sudden
    // steps.
    for (size_t bin = 1; bin < 256; ++bin) {
        EXPECT_GT(table[bin], 0.0f);
        EXPECT_LT(table[bin] / table[bin - 1], 2.5f) << "no jumps: " << bin;
        EXPECT_GT(table[bin] / table[bin - 1], 0.4f) << "no drops: " << bin;
    }
}

}  // namespace
