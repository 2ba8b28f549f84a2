#include "processor/PluginProcessor.h"
#include "tests/support/TestPlayHead.h"

#include "tools/host/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <thread>

namespace
{
juce::MemoryBlock saveState (Velisto_v3AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

uint32_t readLittleEndian32 (const juce::MemoryBlock& block, size_t offset)
{
    auto* bytes = static_cast<const uint8_t*> (block.getData()) + offset;
    return (uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24);
}

void setPlain (Velisto_v3AudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.getParameters().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// A blob around any text: magic, the text's length, the text and a zero byte,
// the way the framework frames its XML, but with bytes no writer would make.
juce::MemoryBlock blobWithText (const std::string& text)
{
    juce::MemoryBlock blob ("VC2!", 4);
    const auto length = (uint32_t) text.size();
    const uint8_t lengthBytes[] = { (uint8_t) length, (uint8_t) (length >> 8), (uint8_t) (length >> 16),
                                    (uint8_t) (length >> 24) };
    blob.append (lengthBytes, 4);
    blob.append (text.data(), text.size());
    blob.append ("", 1);
    return blob;
}

std::vector<float> allValues (Velisto_v3AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters().processor.getParameters())
        values.push_back (p->getValue());
    return values;
}
}

TEST (StateBlob, FreshInstanceWritesMagicLengthXmlAndTrailingZero)
{
    Velisto_v3AudioProcessor processor;
    const auto blob = saveState (processor);
    ASSERT_GT (blob.getSize(), 9u);

    const auto* bytes = static_cast<const char*> (blob.getData());
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    EXPECT_EQ (readLittleEndian32 (blob, 0), 0x21324356u);
    EXPECT_EQ (readLittleEndian32 (blob, 4), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (bytes + 8));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Parameters"));
    EXPECT_EQ (xml->getNumChildElements(), 22);

    juce::StringArray ids;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        ids.add (param->getStringAttribute ("id"));
    EXPECT_EQ (ids.size(), 22);
    for (const auto& expected : expectedParameters)
        EXPECT_TRUE (ids.contains (expected.id)) << expected.id;

    auto* tempo = xml->getChildByAttribute ("id", "Tempo");
    ASSERT_NE (tempo, nullptr);
    EXPECT_DOUBLE_EQ (tempo->getDoubleAttribute ("value"), 100.0);
}

TEST (StateBlob, RoundTripRestoresEveryValueIntoAnotherInstance)
{
    Velisto_v3AudioProcessor source;
    for (const auto& expected : expectedParameters)
        setPlain (source, expected.id, expected.otherValue);

    Velisto_v3AudioProcessor destination;
    const auto blob = saveState (source);
    destination.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ (allValues (destination), allValues (source));
    for (const auto& expected : expectedParameters)
        EXPECT_NEAR (destination.readParameter (expected.id), expected.otherValue, 1e-5f) << expected.id;
}

TEST (StateBlob, BadBlobsChangeNothing)
{
    Velisto_v3AudioProcessor donor;
    setPlain (donor, "Voices", 5);
    const auto good = saveState (donor);

    auto withByte = [&] (size_t offset, uint8_t value) {
        auto copy = good;
        static_cast<uint8_t*> (copy.getData())[offset] = value;
        return copy;
    };
    auto truncated = [&] (size_t size) { return juce::MemoryBlock (good.getData(), size); };
    auto fromXml = [] (const juce::String& xmlText) {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
        return block;
    };
    auto withLength = [&] (uint32_t length) {
        auto copy = good;
        auto* bytes = static_cast<uint8_t*> (copy.getData());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (uint8_t) (length >> (8 * i));
        return copy;
    };

    struct Case { const char* name; juce::MemoryBlock blob; };
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", truncated (8) },
        { "wrong magic", withByte (0, 'X') },
        { "zero length", withLength (0) },
        { "length with top bit", withLength (0x80000010u) },
        { "cut in the middle of the XML", truncated (good.getSize() / 2) },
        { "foreign root element", fromXml ("<OtherPlugin><PARAM id=\"Voices\" value=\"5\"/></OtherPlugin>") },
        { "text that is not XML", juce::MemoryBlock ("VC2!\x05\0\0\0hello\0", 14) },
        { "random bytes", juce::MemoryBlock ("\x13\x99\x01\xfe\x00\x42\x42\x42\x42\x42\x42\x42", 12) },
        // Text that is not UTF-8: a character cut off at the end, in text and in an
        // attribute. The framework's parser trusts the encoding and steps over the
        // terminator, reading past its copy of the text (seen under AddressSanitizer).
        { "two-byte character cut at the end", blobWithText ("<Parameters>\xc3") },
        { "four-byte lead before the end", blobWithText ("<Parameters><PARAM id=\"Voices\" value=\"4\xf5") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Velisto_v3AudioProcessor processor;
        setPlain (processor, "Chaos", 0.1f);
        const auto before = allValues (processor);
        processor.setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        EXPECT_EQ (allValues (processor), before);

        // An ignored blob does not count as a restore: the first block still takes the host tempo.
        TestPlayHead playHead (137.0);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (44100.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        EXPECT_FLOAT_EQ (processor.readParameter ("Tempo"), 137.0f);
        processor.setPlayHead (nullptr);
    }
}

// A blob from a damaged project or another program may spell a value as
// "nan", which the framework's number parser accepts. No parameter may take
// it, and the rest of the blob still restores.
TEST (StateBlob, NotANumberNeverReachesAParameter)
{
    for (const auto& expected : expectedParameters)
    {
        const char* id = expected.id;
        for (const char* spelling : { "nan", "-NaN" })
        {
            SCOPED_TRACE (juce::String (id) + " = " + spelling);
            // Another parameter in the same blob shows that the restore went ahead.
            const char* witness = juce::String (id) == "Voices" ? "Octave" : "Voices";
            const auto text = juce::String ("<Parameters><PARAM id=\"") + id + "\" value=\"" + spelling
                              + "\"/><PARAM id=\"" + witness + "\" value=\"3\"/></Parameters>";
            juce::MemoryBlock blob;
            juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), blob);

            Velisto_v3AudioProcessor processor;
            processor.setStateInformation (blob.getData(), (int) blob.getSize());

            auto* parameter = processor.getParameters().getParameter (id);
            const auto range = processor.getParameters().getParameterRange (id);
            const float plain = processor.readParameter (id);
            EXPECT_TRUE (std::isfinite (plain) && plain >= range.start && plain <= range.end) << plain;
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getValue();
            EXPECT_FLOAT_EQ (processor.readParameter (witness), 3.0f);

            // The audio path after such a restore: a few blocks of a tone come out finite.
            processor.prepareToPlay (44100.0, 512);
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            int nonFinite = 0;
            for (int block = 0; block < 8; ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (ch, i, 0.3f * std::sin (0.0314f * (float) (block * 512 + i)));
                processor.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        nonFinite += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
            }
            EXPECT_EQ (nonFinite, 0);
        }
    }
}

// The framework's XML parser (JUCE 7.0.5) never returns from an element whose
// content starts with a processing instruction followed by text, such as
// "<Parameters><?x?>y</Parameters>": a corrupted project would freeze the host
// in the restore. Our blobs hold no instruction but the declaration, so such a
// blob must be refused (or parsed) and the restore must return. The restore runs
// on its own thread so that a hang fails this test instead of stalling the run.
TEST (StateBlob, ProcessingInstructionInsideTheTreeDoesNotHang)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    const std::string contents[] = {
        "<Parameters><?x?>y</Parameters>",
        "<Parameters><PARAM id=\"Voices\" value=\"4\"/><?x?>y</Parameters>",
        "<Parameters><PARAM id=\"Voices\" value=\"4\"><?pi data?> text</PARAM></Parameters>",
    };

    for (const auto& content : contents)
    {
        SCOPED_TRACE (content);
        const auto blob = blobWithText (declaration + content);

        // Left alive on purpose if the restore never returns: the thread still uses it.
        auto* processor = new Velisto_v3AudioProcessor();
        std::packaged_task<void()> restore ([processor, blob] {
            processor->setStateInformation (blob.getData(), (int) blob.getSize());
        });
        auto finished = restore.get_future();
        std::thread (std::move (restore)).detach();

        // A generous bound: a restore takes well under a millisecond.
        const bool returned = finished.wait_for (std::chrono::seconds (30)) == std::future_status::ready;
        ASSERT_TRUE (returned) << "setStateInformation did not return";
        delete processor;
    }
}
