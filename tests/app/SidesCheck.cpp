// Checks how the app's output sits between left and right when one input
// carries the phrase (the phrase recorded through JACK, see JackPhraseClient):
//
//   velisto_app_sides_check dry PLAYED.wav RECORDED.wav
//       Mix 0 %: the track alone, in the middle: both sides carry the phrase
//       at about its own level, the same to 40 dB.
//   velisto_app_sides_check spread PLAYED.wav RECORDED.wav
//       Mix 100 %, Sep 100 %: the answer alone, on both sides, within 6 dB of
//       each other, and not the same on both (the voices are spread).
//   velisto_app_sides_check silent PLAYED.wav RECORDED.wav
//       the input muted: nothing at all comes out on either side.
//
// Prints every measurement; exits 1 when a check fails.
#include "tests/app/CheckReport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
using CheckReport::check;
using CheckReport::failures;

juce::AudioBuffer<float> read (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

std::string decibels (double level) { return juce::String (20.0 * std::log10 (std::max (level, 1e-15)), 1).toStdString() + " dB"; }
}

int main (int argc, char* argv[])
{
    if (argc != 4 || (std::string (argv[1]) != "dry" && std::string (argv[1]) != "spread" && std::string (argv[1]) != "silent"))
    {
        std::cerr << "usage: velisto_app_sides_check dry|spread|silent PLAYED.wav RECORDED.wav\n";
        return 2;
    }
    const std::string mode = argv[1];
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto played = read (cwd.getChildFile (argv[2]));
    const auto recorded = read (cwd.getChildFile (argv[3]));
    if (played.getNumChannels() < 1 || recorded.getNumChannels() < 2 || recorded.getNumSamples() == 0)
    {
        std::cerr << "cannot read the recordings\n";
        return 2;
    }
    const int n = std::min (played.getNumSamples(), recorded.getNumSamples());
    const float* left = recorded.getReadPointer (0);
    const float* right = recorded.getReadPointer (1);
    const double inputLevel = rms (played.getReadPointer (0), n);
    const double leftLevel = rms (left, n), rightLevel = rms (right, n);
    std::vector<float> difference ((size_t) n);
    for (int i = 0; i < n; ++i)
        difference[(size_t) i] = left[i] - right[i];
    const double differenceLevel = rms (difference.data(), n);
    std::cout << "input " << decibels (inputLevel) << ", left " << decibels (leftLevel) << ", right " << decibels (rightLevel)
              << ", left minus right " << decibels (differenceLevel) << "\n";

    if (mode == "dry")
    {
        check (leftLevel > 0.5 * inputLevel && rightLevel > 0.5 * inputLevel,
               "the track sounds on both sides, at about its own level");
        // A side left unfed differs by the whole track; under the sanitizers'
        // load the two have differed by traces 50 dB down, which no one hears.
        check (differenceLevel < 0.01 * inputLevel, "the two sides are the same to 40 dB: the track sits in the middle");
    }
    else if (mode == "silent")
    {
        float peak = 0.0f;
        for (int ch = 0; ch < recorded.getNumChannels(); ++ch)
            peak = std::max (peak, recorded.getMagnitude (ch, 0, recorded.getNumSamples()));
        check (inputLevel > 0.01, "the phrase was played");
        check (peak == 0.0f, "nothing comes out (peak " + decibels (peak) + ")");
    }
    else
    {
        check (leftLevel > 1e-3 && rightLevel > 1e-3, "the answer sounds on both sides");
        const double balance = 20.0 * std::log10 (std::max (leftLevel, 1e-15) / std::max (rightLevel, 1e-15));
        check (std::abs (balance) < 6.0, "the sides are within 6 dB of each other (" + juce::String (balance, 1).toStdString() + " dB)");
        check (differenceLevel > 0.1 * std::max (leftLevel, rightLevel), "the sides differ: the voices are spread");
    }
    return failures == 0 ? 0 : 1;
}
