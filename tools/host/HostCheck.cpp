// velisto-host-check: loads a Velisto.vst3 the way a DAW does and checks what a host
// relies on: the identity a scan reports, the parameter list, the bus layouts, saved
// state moving between instances, and audio through the plug-in. The same program runs
// natively and, cross-built, under Wine against the Windows bundle. It prints one line
// per check, closes with "N passed, M failed" and exits non-zero on any failure.
//
//   velisto-host-check [BUNDLE]     (default: the bundle this build made)
//
// BUNDLE may be an installed copy (the package checks pass the one in the VST3
// folder); the version it must report is the project's, built into this program.
#include "tools/host/ExpectedParameters.h"
#include "tools/host/Measure.h"
#include "tools/host/PluginHost.h"
#include "tools/host/Signals.h"

#include <cmath>
#include <iostream>

namespace
{
class Checks
{
public:
    bool expect (bool ok, const juce::String& what, const juce::String& detail = {})
    {
        (ok ? passed : failed)++;
        std::cout << (ok ? "ok    " : "FAIL  ") << what;
        if (! ok && detail.isNotEmpty())
            std::cout << ": " << detail;
        std::cout << std::endl;
        return ok;
    }

    int passed = 0, failed = 0;
};

constexpr double rate = 44100.0;
constexpr int blockSize = 512;


// One loaded instance with the play head a host would give it (100 BPM).
struct Instance
{
    explicit Instance (const juce::String& bundle)
    {
        plugin = PluginHost::load (bundle, rate, blockSize, error);
        if (plugin != nullptr)
            plugin->setPlayHead (&playHead);
    }

    ~Instance()
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    juce::AudioProcessorParameter* parameter (const juce::String& name) const
    {
        return PluginHost::parameterNamed (*plugin, name);
    }

    // The way a host's text entry sets a plain value; false if there is no such parameter.
    bool set (const juce::String& name, const juce::String& text)
    {
        auto* p = parameter (name);
        if (p == nullptr)
            return false;
        p->setValueNotifyingHost (p->getValueForText (text));
        return true;
    }

    // Runs the input through block by block with matching input and output layouts.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input)
    {
        return PluginHost::render (*plugin, input, blockSize, rate, playHead);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    PluginHost::FixedTempoPlayHead playHead;
    juce::String error;
};

float peak (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    return Measure::peak (buffer, start, end - start);
}

double fundamental (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    return Measure::fundamental (buffer, 0, start, length, rate);
}

void checkIdentity (Checks& checks, const juce::String& bundle)
{
    juce::PluginDescription d;
    juce::String error;
    if (! checks.expect (PluginHost::describe (bundle, d, error), "a scan finds the plug-in", error))
        return;
    checks.expect (d.name == "Velisto", "name is Velisto", d.name);
    checks.expect (d.manufacturerName == "Orrinhall", "vendor is Orrinhall", d.manufacturerName);
    checks.expect (d.version == VELISTO_VERSION, "version is " VELISTO_VERSION ", the project's", d.version);
    checks.expect (d.category == "Fx" && ! d.isInstrument, "an effect of category Fx", d.category);
    checks.expect (d.pluginFormatName == "VST3", "format is VST3", d.pluginFormatName);
}

void checkParameters (Checks& checks, juce::AudioPluginInstance& plugin)
{
    const auto& params = plugin.getParameters();
    juce::StringArray names;
    for (auto* p : params)
        names.add (p->getName (64));
    juce::StringArray expected;
    for (const auto& parameter : expectedParameters)
        expected.add (parameter.id);
    expected.add ("Bypass");
    checks.expect (names == expected, "22 parameters in order, then Bypass", names.joinIntoString (", "));
    checks.expect (! params.isEmpty() && plugin.getBypassParameter() == params.getLast(),
                   "the last parameter is the host's bypass");
}

void checkLayouts (Checks& checks, juce::AudioPluginInstance& plugin)
{
    checks.expect (plugin.getBusCount (true) == 1 && plugin.getBusCount (false) == 1,
                   "one input and one output bus",
                   juce::String (plugin.getBusCount (true)) + " in, " + juce::String (plugin.getBusCount (false)) + " out");
    checks.expect (! plugin.acceptsMidi() && ! plugin.producesMidi(), "no MIDI in or out");

    for (const auto& c : PluginHost::layoutCases())
    {
        checks.expect (plugin.checkBusesLayoutSupported (PluginHost::layoutOf (c.in, c.out)) == c.accepted,
                       c.in.getDescription() + " -> " + c.out.getDescription()
                           + (c.accepted ? " is accepted" : " is refused"));
    }
}

void checkState (Checks& checks, const juce::String& bundle)
{
    Instance source (bundle), destination (bundle);
    if (! checks.expect (source.plugin != nullptr && destination.plugin != nullptr,
                         "two instances load side by side", source.error + destination.error))
        return;

    // Every parameter but Bypass moved away from its default, so that a restore that
    // does nothing shows.
    const auto& from = source.plugin->getParameters();
    const auto& to = destination.plugin->getParameters();
    const int count = from.size() - 1;
    for (int i = 0; i < count; ++i)
        from[i]->setValueNotifyingHost (from[i]->getDefaultValue() < 0.5f ? 0.9f : 0.1f);

    auto differing = [&] {
        juce::StringArray names;
        for (int i = 0; i < count && i < to.size(); ++i)
            if (to[i]->getText (to[i]->getValue(), 64) != from[i]->getText (from[i]->getValue(), 64))
                names.add (from[i]->getName (64));
        return names;
    };
    checks.expect (to.size() == from.size() && differing().size() == count,
                   "a fresh instance differs from the changed one in every parameter",
                   "same in " + juce::String (count - differing().size()) + " parameters");

    juce::MemoryBlock state;
    source.plugin->getStateInformation (state);
    destination.plugin->setStateInformation (state.getData(), (int) state.getSize());
    const auto left = differing();
    checks.expect (state.getSize() > 0 && left.isEmpty(), "saved state restores every parameter in another instance",
                   "still different: " + left.joinIntoString (", "));
}

void checkPassThrough (Checks& checks, const juce::String& bundle)
{
    Instance instance (bundle);
    if (! checks.expect (instance.plugin != nullptr, "an instance loads for the pass-through", instance.error))
        return;

    // Too quiet for the pitch gate, so no melody starts: at the default Mix the
    // output is the input once the mixer's start-up ramp is over.
    juce::AudioBuffer<float> input (2, blockSize * 40);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        input.setSample (0, i, 0.005f * std::sin (0.05f * (float) i));
        input.setSample (1, i, 0.004f * std::cos (0.03f * (float) i));
    }
    const auto output = instance.render (input);

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = (int) (rate * 0.06); i < input.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (output.getSample (ch, i) - input.getSample (ch, i)));
    checks.expect (worst < 1e-6f, "a quiet tone passes unchanged at the default settings after 60 ms",
                   "off by " + juce::String (worst));
}

// The host's Bypass: a sung phrase goes through untouched, sample for sample,
// in both layouts.
void checkBypass (Checks& checks, const juce::String& bundle)
{
    for (int channels : { 1, 2 })
    {
        const juce::String layout = channels == 1 ? "mono" : "stereo";
        Instance instance (bundle);
        if (! checks.expect (instance.plugin != nullptr && instance.set ("Bypass", "1"),
                             "an instance loads and takes Bypass (" + layout + ")", instance.error))
            continue;
        const auto input = Signals::demoPhrase (rate, channels);
        const auto output = instance.render (input);
        int firstDifferent = -1;
        for (int ch = 0; ch < std::min (channels, output.getNumChannels()) && firstDifferent < 0; ++ch)
            for (int i = 0; i < input.getNumSamples() && firstDifferent < 0; ++i)
                if (output.getSample (ch, i) != input.getSample (ch, i))
                    firstDifferent = i;
        checks.expect (output.getNumChannels() == channels && firstDifferent < 0,
                       "Bypass passes a sung phrase through unchanged (" + layout + ")",
                       "first different sample " + juce::String (firstDifferent));
    }
}

void checkVoices (Checks& checks, const juce::String& bundle)
{
    Instance instance (bundle);
    if (! checks.expect (instance.plugin != nullptr, "an instance loads for the counter-melody", instance.error))
        return;

    // Wet only, so that anything heard is the voices; Chaos 0 makes the first note
    // the base note (C4 with the default Root and Octave).
    const bool set = instance.set ("Mix", "1") && instance.set ("Chaos", "0") && instance.set ("Voices", "1");
    if (! checks.expect (set, "Mix, Chaos and Voices can be set"))
        return;

    // A sung A3 for two seconds. The first full 1024-sample window starts the clock
    // (in the block that completes it); a delay cycle of 4 steps passes in silence,
    // and the play cycle starts at the next block boundary.
    auto input = Signals::harmonicTone (Signals::noteFrequency (57.0), 2.0, rate, 2);
    Signals::appendSilence (input, 2.0, rate);
    const auto output = instance.render (input);

    const int step = (int) std::lround (60.0 / 100.0 * rate / 2.0);
    const int clockBlock = 1023 / blockSize;
    const int playStart = (clockBlock + (4 * step + blockSize - 1) / blockSize) * blockSize;

    const float before = peak (output, (int) (rate * 0.1), playStart - blockSize);
    checks.expect (before < 1e-4f, "silence through the delay cycle", "peak " + juce::String (before));
    const float during = peak (output, playStart, playStart + step);
    checks.expect (during > 0.01f, "the voices sound after the delay cycle", "peak " + juce::String (during));

    const double hz = fundamental (output, playStart + 2048, 4096);
    const double semitones = hz > 0.0 ? 12.0 * std::log2 (hz / Signals::noteFrequency (60.0)) : 99.0;
    checks.expect (std::abs (semitones) < 0.25, "the first note is the base note C4", juce::String (hz, 1) + " Hz");

    // In the input's timbre: its harmonics stand to the fundamental as the input's do.
    const auto inputProfile = Measure::harmonicProfile (input, 0, (int) (0.5 * rate), 4096, rate, Signals::noteFrequency (57.0));
    const auto profile = Measure::harmonicProfile (output, 0, playStart + 2048, 4096, rate, hz > 0.0 ? hz : 261.6);
    auto describe = [] (const std::array<double, 3>& p) {
        return juce::String (p[0], 1) + ", " + juce::String (p[1], 1) + ", " + juce::String (p[2], 1) + " dB";
    };
    checks.expect (Measure::sameHarmonicProfile (profile, inputProfile), "the first note is in the input's timbre",
                   "harmonics 2-4 at " + describe (profile) + ", the input's at " + describe (inputProfile));
}
}

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String bundle = argc > 1 ? juce::String (argv[1]) : PluginHost::builtBundlePath();
    std::cout << "velisto-host-check: " << bundle << std::endl;

    Checks checks;
    checkIdentity (checks, bundle);
    {
        Instance instance (bundle);
        if (checks.expect (instance.plugin != nullptr, "an instance loads", instance.error))
        {
            checkParameters (checks, *instance.plugin);
            checkLayouts (checks, *instance.plugin);
        }
    }
    checkState (checks, bundle);
    checkPassThrough (checks, bundle);
    checkBypass (checks, bundle);
    checkVoices (checks, bundle);

    std::cout << checks.passed << " passed, " << checks.failed << " failed" << std::endl;
    return checks.failed == 0 ? 0 : 1;
}
