// A JACK client for the app's audio test: plays the demo phrase into the app's
// input ports and records its output ports, on the same frame clock.
//
//   velisto_jack_phrase APP_CLIENT PLAYED.wav RECORDED.wav [--first-input-only]
//
// The server is the one JACK_DEFAULT_SERVER names (or the default). It waits
// for APP_CLIENT's ports in_1/in_2 and out_1/out_2, connects to them (with
// --first-input-only the phrase goes to in_1 alone, as one microphone does), lets the
// app settle on the new connections, then plays a second of silence, the
// phrase and its silent end in one go. PLAYED.wav is what went out (mono),
// RECORDED.wav what came back (stereo), sample for sample on one clock.
#include "tools/host/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace
{
struct Session
{
    jack_port_t* phrase = nullptr;
    jack_port_t* answer[2] {};
    std::vector<float> played;
    std::vector<float> recorded[2];
    std::atomic<bool> rolling { false };
    std::atomic<bool> finished { false };
    size_t position = 0;
};

// The process callback: no allocation, no lock, nothing but copying.
int process (jack_nframes_t frames, void* arg)
{
    auto& s = *static_cast<Session*> (arg);
    auto* out = static_cast<float*> (jack_port_get_buffer (s.phrase, frames));
    const float* in[2] = { static_cast<const float*> (jack_port_get_buffer (s.answer[0], frames)),
                           static_cast<const float*> (jack_port_get_buffer (s.answer[1], frames)) };
    for (jack_nframes_t i = 0; i < frames; ++i)
    {
        if (! s.rolling.load (std::memory_order_relaxed) || s.position >= s.played.size())
        {
            out[i] = 0.0f;
            continue;
        }
        out[i] = s.played[s.position];
        s.recorded[0][s.position] = in[0][i];
        s.recorded[1][s.position] = in[1][i];
        ++s.position;
    }
    if (s.position >= s.played.size())
        s.finished.store (true);
    return 0;
}

bool waitForPort (jack_client_t* client, const std::string& name, double seconds)
{
    for (auto until = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
         std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for (std::chrono::milliseconds (100)))
        if (jack_port_by_name (client, name.c_str()) != nullptr)
            return true;
    return false;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned) buffer.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
}

int main (int argc, char** argv)
{
    const bool firstInputOnly = argc == 5 && std::string (argv[4]) == "--first-input-only";
    if (argc != 4 && ! firstInputOnly)
    {
        std::cerr << "usage: velisto_jack_phrase APP_CLIENT PLAYED.wav RECORDED.wav [--first-input-only]\n";
        return 2;
    }
    const std::string app = argv[1];

    jack_status_t status {};
    jack_client_t* client = jack_client_open ("velisto-phrase", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::cerr << "cannot connect to the JACK server (status " << status << ")\n";
        return 1;
    }
    const double rate = jack_get_sample_rate (client);

    Session session;
    auto phrase = Signals::demoPhrase (rate, 1);
    const size_t lead = (size_t) rate;
    session.played.assign (lead + (size_t) phrase.getNumSamples(), 0.0f);
    std::copy (phrase.getReadPointer (0), phrase.getReadPointer (0) + phrase.getNumSamples(),
               session.played.begin() + (long) lead);
    for (auto& r : session.recorded)
        r.assign (session.played.size(), 0.0f);

    session.phrase = jack_port_register (client, "phrase", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    session.answer[0] = jack_port_register (client, "answer_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    session.answer[1] = jack_port_register (client, "answer_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (client, process, &session);
    if (jack_activate (client) != 0)
    {
        std::cerr << "cannot activate the client\n";
        return 1;
    }

    for (const char* port : { ":in_1", ":in_2", ":out_1", ":out_2" })
        if (! (firstInputOnly && std::string (port) == ":in_2") && ! waitForPort (client, app + port, 30.0))
        {
            std::cerr << "the app's port " << app << port << " did not appear\n";
            jack_client_close (client);
            return 1;
        }
    const std::string self = jack_get_client_name (client);
    const bool connected = jack_connect (client, (self + ":phrase").c_str(), (app + ":in_1").c_str()) == 0
                        && (firstInputOnly || jack_connect (client, (self + ":phrase").c_str(), (app + ":in_2").c_str()) == 0)
                        && jack_connect (client, (app + ":out_1").c_str(), (self + ":answer_1").c_str()) == 0
                        && jack_connect (client, (app + ":out_2").c_str(), (self + ":answer_2").c_str()) == 0;
    if (! connected)
    {
        std::cerr << "cannot connect to the app's ports\n";
        jack_client_close (client);
        return 1;
    }

    // The app restarts its audio callback when its ports' connections change.
    std::this_thread::sleep_for (std::chrono::seconds (1));
    session.rolling.store (true);
    const double seconds = (double) session.played.size() / rate;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds + 20.0);
         ! session.finished.load() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    jack_deactivate (client);
    jack_client_close (client);
    if (! session.finished.load())
    {
        std::cerr << "the JACK server stopped calling before the phrase was through\n";
        return 1;
    }

    juce::AudioBuffer<float> played (1, (int) session.played.size());
    played.copyFrom (0, 0, session.played.data(), played.getNumSamples());
    juce::AudioBuffer<float> recorded (2, (int) session.played.size());
    for (int ch = 0; ch < 2; ++ch)
        recorded.copyFrom (ch, 0, session.recorded[ch].data(), recorded.getNumSamples());
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (! writeWav (cwd.getChildFile (argv[2]), played, rate) || ! writeWav (cwd.getChildFile (argv[3]), recorded, rate))
    {
        std::cerr << "cannot write the recordings\n";
        return 1;
    }
    std::cout << "played and recorded " << seconds << " s at " << rate << " Hz\n";
    return 0;
}
