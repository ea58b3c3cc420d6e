// 16-bit PCM WAV files: a writer for test sounds and a strict reader for generated or captured ones.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace WavFiles
{
    struct Wav
    {
        unsigned channels = 0, rate = 0, bits = 0;
        std::vector<int16_t> samples;   // interleaved
    };

    inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

    inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
    {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    }

    // RIFF WAVE with a PCM fmt chunk and a data chunk that lies inside the file.
    inline Wav ReadWav(const std::vector<uint8_t>& b)
    {
        if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVE", 4) != 0)
            throw std::runtime_error("not a RIFF WAVE file");
        if (Le32(b, 4) + 8 != b.size())
            throw std::runtime_error("RIFF size does not match the file");
        Wav w;
        bool haveFormat = false, haveData = false;
        for (size_t at = 12; at + 8 <= b.size();)
        {
            std::string id(reinterpret_cast<const char*>(&b[at]), 4);
            uint32_t size = Le32(b, at + 4);
            if (at + 8 + uint64_t(size) > b.size())
                throw std::runtime_error("WAV chunk " + id + " runs past the end");
            if (id == "fmt ")
            {
                // PCM, plainly or as the extensible format with the PCM sub-format.
                const uint16_t tag = Le16(b, at + 8);
                const bool pcm = tag == 1 || (tag == 0xFFFE && size >= 40 && Le16(b, at + 32) == 1);
                if (size < 16 || !pcm)
                    throw std::runtime_error("WAV is not PCM");
                w.channels = Le16(b, at + 10);
                w.rate = Le32(b, at + 12);
                w.bits = Le16(b, at + 22);
                if (Le32(b, at + 16) != w.rate * w.channels * w.bits / 8 || Le16(b, at + 20) != w.channels * w.bits / 8)
                    throw std::runtime_error("WAV byte rate or block align is inconsistent");
                haveFormat = true;
            }
            else if (id == "data")
            {
                if (!haveFormat || w.bits != 16 || size % (2 * w.channels))
                    throw std::runtime_error("WAV data is not whole 16-bit frames");
                w.samples.resize(size / 2);
                for (size_t i = 0; i < w.samples.size(); ++i)
                    w.samples[i] = int16_t(Le16(b, at + 8 + i * 2));
                haveData = true;
            }
            at += 8 + size + (size & 1);
        }
        if (!haveFormat || !haveData)
            throw std::runtime_error("WAV lacks fmt or data");
        return w;
    }

    // The bytes of a WAV file with these interleaved samples.
    inline std::string WriteWav(const std::vector<int16_t>& samples, unsigned rate, unsigned channels)
    {
        std::string out;
        auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF); };
        auto put16 = [&](uint16_t v) { out += char(v & 0xFF); out += char(v >> 8); };
        const uint32_t dataBytes = uint32_t(samples.size() * 2);
        out += "RIFF";
        put32(36 + dataBytes);
        out += "WAVEfmt ";
        put32(16);
        put16(1);
        put16(uint16_t(channels));
        put32(rate);
        put32(rate * channels * 2);
        put16(uint16_t(channels * 2));
        put16(16);
        out += "data";
        put32(dataBytes);
        for (int16_t s : samples)
            put16(uint16_t(s));
        return out;
    }

    // A sine tone, the same in every channel.
    inline std::vector<int16_t> Tone(double hertz, double seconds, unsigned rate, unsigned channels, double amplitude = 12000)
    {
        const size_t frames = size_t(seconds * rate);
        std::vector<int16_t> samples(frames * channels);
        for (size_t f = 0; f < frames; ++f)
            for (unsigned c = 0; c < channels; ++c)
                samples[f * channels + c] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hertz * double(f) / rate)));
        return samples;
    }

    // Root mean square of the interleaved samples [first, last) frames of one channel.
    inline double Rms(const Wav& w, size_t firstFrame, size_t lastFrame, unsigned channel = 0)
    {
        double sum = 0;
        size_t n = 0;
        for (size_t f = firstFrame; f < lastFrame && (f * w.channels + channel) < w.samples.size(); ++f, ++n)
        {
            const double s = w.samples[f * w.channels + channel];
            sum += s * s;
        }
        return n ? std::sqrt(sum / double(n)) : 0.0;
    }

    // Strength of one frequency over frames [first, last) of one channel, as an amplitude (Goertzel
    // over a Hann window, so a loud tone at another pitch barely leaks in).
    inline double ToneLevel(const Wav& w, double hertz, size_t firstFrame, size_t lastFrame, unsigned channel = 0)
    {
        const size_t frames = std::min(lastFrame, w.samples.size() / w.channels);
        if (frames <= firstFrame + 1)
            return 0;
        const size_t n = frames - firstFrame;
        const double k = 2 * std::cos(2 * M_PI * hertz / w.rate);
        double s1 = 0, s2 = 0, weights = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
            weights += hann;
            const double s0 = hann * w.samples[(firstFrame + i) * w.channels + channel] + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
        return 2 * std::sqrt(std::max(power, 0.0)) / weights;
    }
}
