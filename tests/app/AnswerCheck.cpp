// Checks the app's answer, recorded through JACK, against what the render tool
// makes of the same input with the same settings (the answer alone: Mix 100 %).
//
//   velisto_app_answer_check PLAYED.wav RECORDED.wav REFERENCE.wav
//
// PLAYED is the phrase as it went into the app, RECORDED what the app played
// back on the same clock, REFERENCE the render tool's output for PLAYED. The
// two need not match sample for sample (the app's pitch windows fall on the
// phrase wherever its buffers fall, and Chaos picks notes at random); what must
// match is what a listener hears:
//   - the answer starts where the render tool's does: a delay after the first
//     stable note (and nothing sounds before it);
//   - it is the input's own sound: its long-term spectrum has the shape of the
//     render tool's answer, and of the input's, not of a foreign sound;
//   - it sounds through the phrases and stops where the render tool's stops,
//     after the input has fallen silent, and stays silent.
// Prints every measurement; exits 1 when a check fails.
#include "tests/app/CheckReport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <iostream>

namespace
{
using CheckReport::check;
using CheckReport::failures;

std::string seconds (double s) { return juce::String (s, 3).toStdString() + " s"; }

juce::AudioBuffer<float> readMono (const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    rate = reader->sampleRate;
    juce::AudioBuffer<float> all ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&all, 0, all.getNumSamples(), 0, true, true);
    juce::AudioBuffer<float> mono (1, all.getNumSamples());
    mono.clear();
    for (int ch = 0; ch < all.getNumChannels(); ++ch)
        mono.addFrom (0, 0, all, ch, 0, all.getNumSamples(), 1.0f / (float) all.getNumChannels());
    return mono;
}

// First and last sample above the threshold, in seconds; -1 when none is.
std::pair<double, double> soundingSpan (const juce::AudioBuffer<float>& b, double rate, float threshold)
{
    const float* x = b.getReadPointer (0);
    int first = -1, last = -1;
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (x[i]) > threshold)
        {
            if (first < 0)
                first = i;
            last = i;
        }
    return { first < 0 ? -1.0 : first / rate, last < 0 ? -1.0 : last / rate };
}

// Share of 50 ms frames between from and to (seconds) whose rms is above threshold.
double soundingShare (const juce::AudioBuffer<float>& b, double rate, double from, double to, float threshold)
{
    const int frame = (int) (0.05 * rate);
    int sounding = 0, frames = 0;
    for (int start = (int) (from * rate); start + frame <= std::min ((int) (to * rate), b.getNumSamples()); start += frame, ++frames)
        if (b.getRMSLevel (0, start, frame) > threshold)
            ++sounding;
    return frames > 0 ? (double) sounding / frames : 0.0;
}

// Long-term spectrum of the frames whose rms is above threshold, in third-octave
// bands from 100 Hz to 8 kHz, as decibels relative to their mean.
std::vector<double> spectralShape (const juce::AudioBuffer<float>& b, double rate, float threshold)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<double> power (size / 2, 0.0);
    std::vector<float> data (2 * size);
    for (int start = 0; start + size <= b.getNumSamples(); start += size / 2)
    {
        if (b.getRMSLevel (0, start, size) <= threshold)
            continue;
        std::fill (data.begin(), data.end(), 0.0f);
        std::copy (b.getReadPointer (0, start), b.getReadPointer (0, start) + size, data.begin());
        window.multiplyWithWindowingTable (data.data(), size);
        fft.performFrequencyOnlyForwardTransform (data.data());
        for (int k = 0; k < size / 2; ++k)
            power[(size_t) k] += (double) data[(size_t) k] * data[(size_t) k];
    }
    std::vector<double> bands;
    for (double low = 100.0; low < 8000.0; low *= std::pow (2.0, 1.0 / 3.0))
    {
        const double high = low * std::pow (2.0, 1.0 / 3.0);
        double sum = 1e-20;
        for (int k = (int) std::ceil (low * size / rate); k < (int) (high * size / rate) && k < size / 2; ++k)
            sum += power[(size_t) k];
        bands.push_back (10.0 * std::log10 (sum));
    }
    double mean = 0.0;
    for (double v : bands) mean += v / (double) bands.size();
    for (double& v : bands) v -= mean;
    return bands;
}

double correlation (const std::vector<double>& a, const std::vector<double>& b)
{
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt (aa * bb) : 0.0;
}

// A foreign sound for contrast: a bright sawtooth at the phrase's first note.
juce::AudioBuffer<float> sawtooth (double rate, double secondsLong)
{
    juce::AudioBuffer<float> b (1, (int) (secondsLong * rate));
    double phase = 0.0;
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        phase += 261.63 / rate;
        phase -= std::floor (phase);
        b.setSample (0, i, (float) (0.3 * (2.0 * phase - 1.0)));
    }
    return b;
}
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: velisto_app_answer_check PLAYED.wav RECORDED.wav REFERENCE.wav\n";
        return 2;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    double rate = 0, recordedRate = 0, referenceRate = 0;
    const auto played = readMono (cwd.getChildFile (argv[1]), rate);
    const auto recorded = readMono (cwd.getChildFile (argv[2]), recordedRate);
    const auto reference = readMono (cwd.getChildFile (argv[3]), referenceRate);
    if (played.getNumSamples() == 0 || recorded.getNumSamples() == 0 || reference.getNumSamples() == 0)
    {
        std::cerr << "cannot read the three recordings\n";
        return 2;
    }
    check (recordedRate == rate && referenceRate == rate, "the three recordings share one rate");

    // Digital silence is exact: the answer is whatever rises above a whisper.
    const float quiet = 1e-3f;
    const auto [inputStart, inputEnd] = soundingSpan (played, rate, 0.01f);
    const auto [appStart, appEnd] = soundingSpan (recorded, rate, quiet);
    const auto [refStart, refEnd] = soundingSpan (reference, rate, quiet);
    std::cout << "input sounds " << seconds (inputStart) << " to " << seconds (inputEnd)
              << "; the app's answer " << seconds (appStart) << " to " << seconds (appEnd)
              << "; the render tool's " << seconds (refStart) << " to " << seconds (refEnd) << "\n";
    check (appStart > 0.0, "the app answers");
    if (appStart <= 0.0)
        return 1;

    // The start: one delay after the first stable note, where the render tool
    // starts it. The app's windows and buffers fall elsewhere on the phrase: a
    // window (1024 samples) and a few JACK periods either way.
    check (std::abs (appStart - refStart) < 0.1,
           "the answer starts where the render tool's does (" + seconds (appStart - refStart) + " apart)");
    check (appStart - inputStart > 0.5,
           "nothing sounds until the delay after the first note is over (" + seconds (appStart - inputStart) + " after it)");

    // The timbre: the answer's spectrum has the shape of the render tool's answer
    // and of the input's own, and not that of a foreign sound.
    const auto appShape = spectralShape (recorded, rate, quiet);
    const auto refShape = spectralShape (reference, rate, quiet);
    const auto inputShape = spectralShape (played, rate, 0.01f);
    const auto foreignShape = spectralShape (sawtooth (rate, 4.0), rate, 0.01f);
    const double toRef = correlation (appShape, refShape), toInput = correlation (appShape, inputShape),
                 toForeign = correlation (appShape, foreignShape);
    std::cout << "spectral shape correlation: render tool's answer " << toRef << ", input " << toInput
              << ", sawtooth " << toForeign << "\n";
    check (toRef > 0.9, "the answer's spectrum has the render tool's answer's shape");
    check (toInput > 0.8 && toInput > toForeign + 0.2, "the answer's spectrum has the input's shape, not a sawtooth's");

    // Through the phrases: it sounds about as much of the time as the render tool's.
    const double appShare = soundingShare (recorded, rate, appStart, inputEnd, quiet);
    const double refShare = soundingShare (reference, rate, refStart, inputEnd, quiet);
    std::cout << "sounding while the input goes on: the app " << appShare << ", the render tool " << refShare << "\n";
    check (appShare > 0.3 && std::abs (appShare - refShare) < 0.25,
           "the answer goes on through the phrases as the render tool's does");

    // The end: after the input has fallen silent, where the render tool's ends,
    // and silence from there on.
    check (appEnd > inputEnd, "the answer plays on after the input has fallen silent");
    check (std::abs (appEnd - refEnd) < 0.3,
           "the answer stops where the render tool's does (" + seconds (appEnd - refEnd) + " apart)");
    check (recorded.getNumSamples() / rate - appEnd > 1.0, "the app is silent at the end");

    std::cout << (failures == 0 ? "all checks passed\n" : std::to_string (failures) + " check(s) failed\n");
    return failures == 0 ? 0 : 1;
}
