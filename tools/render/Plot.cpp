/*
 * Draws a render as one fixed-size RGB image whose lanes share an Axis that maps seconds to pixel
 * columns. The input waveform is on top, the voice lane in the middle, the output waveform below,
 * and second ticks sit under them all. The voice lane paints its layers in this order, each over
 * the last: the note-row grid, a spectrogram of the voices buffer sampled at each note's
 * frequency, the step grid, the played-note bars, and the input pitch line. drawRenderPlot is the
 * only function outside the anonymous namespace.
 */
#include "tools/render/Plot.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
// Image size in pixels; left is the margin that holds the lane labels and octave names, and right
// is the gap after the last plotted column.
constexpr int width = 1600, height = 900;
constexpr int left = 70, right = 20;
// Both ends are inclusive, giving 61 note rows in the voice lane; notes outside this range are
// neither drawn as bars nor as pitch.
constexpr int lowestNote = 36, highestNote = 96; // C2 ... C7
// With hop 512, successive spectrogram frames overlap by seven eighths, and each frame is drawn
// one hop wide around its centre.
constexpr int fftOrder = 12;                     // 4096-point frames
constexpr int hop = 512;

const juce::Colour background (0xff101521), panel (0xff171e2e), gridLine (0xff2b3650);
const juce::Colour inputColour (0xff0fc0c8), outputColour (0xffe3960e), pitchColour (0xffffffff);
const juce::Colour stepColour (0x55ffffff), cycleColour (0xaa8a61c1), textColour (0xffd8dde8);
// The notes of voice rows 1 to 5.
const juce::Colour voiceColours[] = { juce::Colour (0xffffc23a), juce::Colour (0xffff6f8e), juce::Colour (0xff7be07b),
                                      juce::Colour (0xff62b0ff), juce::Colour (0xffe9e4ff) };

// Maps time to x linearly: t = 0 lands on x0 and t = seconds lands on x1. Times beyond seconds
// land right of x1 and are not clipped here.
struct Axis
{
    double seconds;
    int x0, x1;
    float x (double t) const { return (float) (x0 + (x1 - x0) * t / seconds); }
};

// Draws one column per pixel as a vertical line from the lowest to the highest sample of every
// channel in that pixel's span of samples, so stereo shows the union of both channels.
void drawWaveform (juce::Graphics& g, const juce::AudioBuffer<float>& audio, juce::Rectangle<int> area,
                   const Axis& axis, double rate, juce::Colour colour, const juce::String& label)
{
    g.setColour (panel);
    g.fillRect (area);
    g.setColour (gridLine);
    g.drawHorizontalLine (area.getCentreY(), (float) area.getX(), (float) area.getRight());

    const int samples = audio.getNumSamples();
    const float half = area.getHeight() * 0.5f - 2.0f;
    g.setColour (colour);
    for (int px = axis.x0; px < axis.x1; ++px)
    {
        // Sample span of pixel px: with 10 s over 1510 columns at 44100 Hz, each column covers
        // about 292 samples; columns past the end of the audio get from >= to and are skipped.
        const int from = (int) ((px - axis.x0) * axis.seconds * rate / (axis.x1 - axis.x0));
        const int to = std::min (samples, (int) ((px + 1 - axis.x0) * axis.seconds * rate / (axis.x1 - axis.x0)));
        if (from >= to)
            continue;
        // Starting both at 0 makes every column's line reach the centre line, even when a span
        // holds only positive or only negative samples.
        float low = 0.0f, high = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const auto range = audio.findMinMax (ch, from, to - from);
            low = std::min (low, range.getStart());
            high = std::max (high, range.getEnd());
        }
        // Samples are clamped to ±1 so clipping output stays inside the panel; the extra pixel
        // keeps a silent column visible as a one-pixel line.
        g.drawVerticalLine (px, area.getCentreY() - half * juce::jlimit (-1.0f, 1.0f, high),
                            area.getCentreY() - half * juce::jlimit (-1.0f, 1.0f, low) + 1.0f);
    }
    g.setColour (textColour);
    g.setFont (14.0f);
    // The label sits in the left margin, left of the lane, not inside it.
    g.drawText (label, area.getX() - left + 4, area.getY(), left - 8, area.getHeight(), juce::Justification::centredLeft);
}

// Row centre for a note, counting up from the bottom: lowestNote 36 is half a row above the
// bottom, and 96 is half a row below the top. Fractional notes, as from the pitch tracker, fall
// between rows.
float noteToY (float note, juce::Rectangle<int> area)
{
    return (float) area.getBottom() - (note - lowestNote + 0.5f) * area.getHeight() / (float) (highestNote - lowestNote + 1);
}

void drawVoices (juce::Graphics& g, const RenderAnalysis& analysis, juce::Rectangle<int> area, const Axis& axis)
{
    g.setColour (panel);
    g.fillRect (area);

    // Note rows: a line at every C, a lighter one at every other note.
    for (int note = lowestNote; note <= highestNote; ++note)
    {
        const float y = noteToY ((float) note, area);
        g.setColour (note % 12 == 0 ? gridLine.brighter (0.3f) : gridLine.withAlpha (0.35f));
        g.drawHorizontalLine ((int) y, (float) area.getX(), (float) area.getRight());
        if (note % 12 == 0)
        {
            g.setColour (textColour);
            g.setFont (13.0f);
            // Octave numbering puts MIDI 60 at C4: 60 / 12 - 1 = 4.
            g.drawText ("C" + juce::String (note / 12 - 1), area.getX() - 40, (int) y - 8, 34, 16, juce::Justification::centredRight);
        }
    }

    // The voices as a spectrogram on the note axis.
    const auto& voices = analysis.voices;
    const double rate = analysis.sampleRate;
    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> window ((size_t) fft.getSize(), juce::dsp::WindowingFunction<float>::hann);
    // Twice the FFT size, because the frequency-only transform works in place on a buffer of 2N
    // floats; it is cleared each frame so that the upper half starts at zero.
    std::vector<float> frame ((size_t) fft.getSize() * 2);
    const float rowHeight = area.getHeight() / (float) (highestNote - lowestNote + 1);
    // Only whole frames are taken, so audio shorter than 4096 samples gives no spectrogram, and
    // the last partial frame of any render is left out.
    for (int start = 0; start + fft.getSize() <= voices.getNumSamples(); start += hop)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        // The voices buffer is mono, so channel 0 holds all of it.
        std::copy_n (voices.getReadPointer (0, start), fft.getSize(), frame.begin());
        window.multiplyWithWindowingTable (frame.data(), (size_t) fft.getSize());
        fft.performFrequencyOnlyForwardTransform (frame.data());

        // Each frame is placed at its centre time and spans one hop, so neighbouring frames tile
        // the time axis without gaps.
        const double centre = (start + fft.getSize() / 2) / rate;
        const float x0 = axis.x (centre - 0.5 * hop / rate), x1 = axis.x (centre + 0.5 * hop / rate);
        for (int note = lowestNote; note <= highestNote; ++note)
        {
            // For each note, only the FFT bin nearest its equal-tempered frequency is looked at.
            // For example, MIDI 69 at 44100 Hz is 440 × 4096 / 44100 ≈ 40.9, which rounds to bin
            // 41.
            const double hz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            const int bin = (int) std::lround (hz * fft.getSize() / rate);
            // Skips notes whose bin has no neighbour on both sides within the lower half of the
            // spectrum; at low rates the lowest notes can round to bin 0.
            if (bin < 1 || bin + 1 >= fft.getSize() / 2)
                continue;
            // Takes the strongest of three neighbouring bins, so a tone between bins still shows.
            // Dividing by N/4 scales a Hann-windowed sine so that its peak reads as roughly its
            // amplitude.
            const float magnitude = std::max ({ frame[(size_t) bin - 1], frame[(size_t) bin], frame[(size_t) bin + 1] })
                                    / (fft.getSize() * 0.25f);
            const float db = juce::Decibels::gainToDecibels (magnitude, -100.0f);
            // Under the note bars the sound is only a backdrop.
            const float strength = juce::jlimit (0.0f, 1.0f, (db + 62.0f) / 40.0f) * (analysis.playedNotes.empty() ? 1.0f : 0.4f);
            if (strength <= 0.0f)
                continue;
            g.setColour (outputColour.withAlpha (strength));
            g.fillRect (x0, noteToY ((float) note, area) - rowHeight * 0.5f, std::max (1.0f, x1 - x0), rowHeight);
        }
    }

    // The step grid, from the first generated note; cycle starts stronger.
    if (analysis.firstVoiceOnset >= 0.0 && analysis.stepSeconds > 0.0)
    {
        // Counts steps from the first onset to the end of the view, plus one so that a line near
        // the right edge is not lost.
        const int stepsInView = (int) ((axis.seconds - analysis.firstVoiceOnset) / analysis.stepSeconds) + 1;
        // The 100000 cap bounds the loop when stepSeconds is tiny compared with the render length.
        for (int step = 0; step <= stepsInView && step < 100000; ++step)
        {
            const float x = axis.x (analysis.firstVoiceOnset + step * analysis.stepSeconds);
            // Every cycleSteps-th step, counted from the onset, gets the stronger cycle colour;
            // the max guards the modulo against a zero or negative count.
            const bool cycleStart = step % std::max (1, analysis.cycleSteps) == 0;
            g.setColour (cycleStart ? cycleColour : stepColour);
            g.drawVerticalLine ((int) x, (float) area.getY(), (float) area.getBottom());
        }
    }

    // The notes the voices played, from each start to its release.
    for (const auto& note : analysis.playedNotes)
    {
        if (note.midiNote < lowestNote || note.midiNote > highestNote)
            continue;
        // Bars are at least 2 px wide, so very short notes and notes whose end equals their start
        // still show.
        const float x0 = axis.x (note.start), x1 = std::max (x0 + 2.0f, axis.x (note.end));
        const juce::Rectangle<float> bar (x0, noteToY ((float) note.midiNote, area) - rowHeight * 0.45f, x1 - x0, rowHeight * 0.9f);
        // Voice numbers outside 1 to 5 are clamped onto the first or last colour rather than
        // indexing out of the table.
        g.setColour (voiceColours[juce::jlimit (1, 5, note.voice) - 1]);
        g.fillRoundedRectangle (bar, 2.0f);
        g.setColour (background);
        g.drawRoundedRectangle (bar, 2.0f, 1.0f);
    }

    // The input's pitch as the plug-in hears it.
    g.setColour (pitchColour);
    const double windowSeconds = RenderAnalysis::windowSamples / rate;
    juce::Path pitch;
    bool drawing = false;
    for (size_t w = 0; w < analysis.inputPitchNote.size(); ++w)
    {
        const float note = analysis.inputPitchNote[w];
        // Windows without a pitch carry -1, which is below lowestNote, so silence and out-of-range
        // pitch both break the line into separate subpaths.
        if (note < lowestNote || note > highestNote)
        {
            drawing = false;
            continue;
        }
        // Each pitch point sits at its window's centre time.
        const juce::Point<float> p (axis.x ((w + 0.5) * windowSeconds), noteToY (note, area));
        if (drawing)
            pitch.lineTo (p);
        else
            pitch.startNewSubPath (p);
        drawing = true;
    }
    g.strokePath (pitch, juce::PathStrokeType (2.0f));
}

void drawTimeAxis (juce::Graphics& g, const Axis& axis, int y)
{
    g.setColour (textColour);
    g.setFont (13.0f);
    // Tick spacing: 1 s for renders up to 20 s, 2 s up to 60 s, and 10 s beyond that.
    const double tick = axis.seconds > 60 ? 10.0 : (axis.seconds > 20 ? 2.0 : 1.0);
    // The small epsilon lets the final tick at exactly axis.seconds survive floating-point
    // accumulation of t.
    for (double t = 0.0; t <= axis.seconds + 1e-9; t += tick)
    {
        const int x = (int) axis.x (t);
        g.drawVerticalLine (x, (float) y, (float) y + 5.0f);
        g.drawText (juce::String (t, 0) + " s", x - 30, y + 6, 60, 14, juce::Justification::centred);
    }
}
}

juce::Image drawRenderPlot (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                            const RenderAnalysis& analysis, const juce::String& title)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    // Time spans the output's length, at least one sample, so the axis never divides by zero
    // seconds.
    const double seconds = std::max (1, output.getNumSamples()) / analysis.sampleRate;
    const Axis axis { seconds, left, width - right };

    g.setColour (textColour);
    g.setFont (18.0f);
    g.drawText (title, left, 8, width - left - right, 24, juce::Justification::centredLeft);

    g.setFont (13.0f);
    g.setColour (inputColour);
    g.drawText ("input", width - 460, 12, 60, 16, juce::Justification::centredLeft);
    g.setColour (pitchColour);
    g.drawText ("input pitch", width - 400, 12, 90, 16, juce::Justification::centredLeft);
    // The legend depends on whether the plug-in reported notes: without them, the spectrogram is
    // the only view of the voices; with them, the voice colours 1 to 5 are listed and the
    // spectrogram is labelled as a dimmer backdrop.
    if (analysis.playedNotes.empty())
    {
        g.setColour (outputColour);
        g.drawText ("generated voices", width - 270, 12, 130, 16, juce::Justification::centredLeft);
    }
    else
    {
        g.setColour (textColour);
        g.drawText ("notes of voice", width - 690, 12, 100, 16, juce::Justification::centredLeft);
        for (int voice = 1; voice <= 5; ++voice)
        {
            g.setColour (voiceColours[voice - 1]);
            g.drawText (juce::String (voice), width - 594 + 16 * (voice - 1), 12, 14, 16, juce::Justification::centredLeft);
        }
        g.setColour (outputColour.withAlpha (0.7f));
        g.drawText ("the voices' sound", width - 270, 12, 130, 16, juce::Justification::centredLeft);
    }
    g.setColour (cycleColour.withAlpha (1.0f));
    g.drawText ("cycles | steps", width - 140, 12, 120, 16, juce::Justification::centredLeft);

    // Lanes stack vertically: input from y 44 to 154, voices from 164 to 724, output from 734 to
    // 844, and the time axis ticks from 848.
    drawWaveform (g, input, { left, 44, width - left - right, 110 }, axis, analysis.sampleRate, inputColour, "input");
    drawVoices (g, analysis, { left, 164, width - left - right, 560 }, axis);
    drawWaveform (g, output, { left, 734, width - left - right, 110 }, axis, analysis.sampleRate, outputColour, "output");
    drawTimeAxis (g, axis, 848);
    return image;
}
