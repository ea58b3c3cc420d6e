/*
 * Checks the game's sound effects, both loose files and those packed in the archive, for format,
 * length and loudness. Both kinds end up as raw bytes in CheckEffect, which parses them with
 * ReadWav and measures the samples. Further tests check that the ambient loop has no jump where it
 * restarts and that ReadWav throws on damaged or unsupported data.
 */
#include "ContentFiles.h"

#include <algorithm>
#include <cmath>

using namespace ContentFiles;

namespace
{
    const char* kLooseSounds[] = {"chimes.wav", "menu_click.wav", "menu_Tone.wav", "menu_Thud.wav",
                                  "ambient_machine.wav"};

    // The hit sounds the characters load: impacts, voices and misses.
    const char* kHitSounds[] = {
        "HitBloody.wav", "HitBloody3.wav", "HitCrack2.wav", "HitPunch3.wav", "HitThud.wav",
        "FemaleHitGrunt.wav", "FemaleHitGrunt2.wav", "FemaleScream2.wav", "FemaleScream3.wav",
        "MaleHitGroan.wav", "MaleHitGroan2.wav", "MaleHitGrunt.wav", "MaleHitGrunt2.wav",
        "MaleHitGrunt3.wav", "MaleHitPain.wav", "MaleHitPain2.wav", "MaleHitPain3.wav", "MaleYell.wav",
        "MaleYellLong.wav", "HitHeavyMiss.wav", "HitSwingMiss.wav", "HitSwingMiss2.wav",
    };

    // Mono 16-bit PCM, a sensible length, audible and not clipped.
    void CheckEffect(const std::string& name, const Bytes& bytes)
    {
        SCOPED_TRACE(name);
        Wav w;
        // A failure here leaves only CheckEffect, so the caller's loop still goes on to the
        // remaining sounds.
        ASSERT_NO_THROW(w = ReadWav(bytes));
        EXPECT_EQ(w.channels, 1u) << "positional sounds must be mono";
        EXPECT_EQ(w.bits, 16u);
        EXPECT_GE(w.rate, 11025u);
        // Samples divided by rate is the length in seconds only for mono, which is checked above.
        double seconds = double(w.samples.size()) / w.rate;
        EXPECT_GT(seconds, 0.02);
        EXPECT_LT(seconds, 10.0);
        int peak = 0;
        // Widened to int first, so a sample of -32768 becomes 32768 and fails the clipping limit.
        for (int16_t s : w.samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 8000) << "too quiet";
        EXPECT_LT(peak, 32767) << "clipped";
    }
}

TEST(SoundFiles, LooseSounds)
{
    REQUIRE_CONTENT();
    for (const char* name : kLooseSounds)
        CheckEffect(name, ReadData(std::string("Sounds/") + name));
}

TEST(SoundFiles, HitSoundsAreInTheArchive)
{
    REQUIRE_CONTENT();
    std::vector<ZipEntry> entries = ReadZip(ReadData("data.qjv"));
    for (const char* name : kHitSounds)
    {
        const ZipEntry* e = FindEntry(entries, std::string("Sounds/") + name);
        // Stops the test before a missing entry is dereferenced below.
        ASSERT_NE(e, nullptr) << name;
        CheckEffect(name, e->data);
    }
}

TEST(SoundFiles, AmbientLoopJoinsSmoothly)
{
    REQUIRE_CONTENT();
    Wav w = ReadWav(ReadData("Sounds/ambient_machine.wav"));
    ASSERT_GT(w.samples.size(), 2u * w.rate);
    // The step from the last sample back to the first is no larger than the steps inside the loop.
    int largest = 0;
    // The samples are promoted to int before subtracting, so even a step from -32768 to 32767 is
    // measured correctly.
    for (size_t i = 1; i < w.samples.size(); ++i)
        largest = std::max(largest, std::abs(w.samples[i] - w.samples[i - 1]));
    EXPECT_LE(std::abs(w.samples.front() - w.samples.back()), largest);
}

TEST(SoundFiles, WavReaderRefusesBrokenFiles)
{
    REQUIRE_CONTENT();
    Bytes wav = ReadData("Sounds/menu_click.wav");
    EXPECT_NO_THROW(ReadWav(wav));
    // Drops one 16-bit sample while the header still states the full length.
    Bytes truncated(wav.begin(), wav.end() - 2);
    EXPECT_THROW(ReadWav(truncated), std::runtime_error);
    Bytes adpcm = wav;
    // Turns the tag from 1, plain PCM, into 2, leaving the rest of the file intact.
    adpcm[20] = 2;   // format tag of the fmt chunk
    EXPECT_THROW(ReadWav(adpcm), std::runtime_error);
}
