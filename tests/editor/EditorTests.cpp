/*
 * Tests the plug-in editor in-process. Each fixture builds a processor, asks it for its editor,
 * and finds child components by their exact bounds from the controlPlaces layout table, so any
 * layout change must also change that table. The tests check the window size and section colours,
 * where captions and controls sit, and that controls and parameters follow each other both ways.
 * They also cover box item lists, shown value texts, typed percentages, knob drags, and the note
 * display's viewers and accessibility text. Some updates arrive asynchronously, such as the knob's
 * attachment and the deletion of a popup window, so those tests run the message loop before
 * checking.
 */
#include <gtest/gtest.h>

#include "editor/CustomKnob.h"
#include "editor/CustomSlider.h"
#include "editor/PluginEditor.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    namespace id = ParameterIds;

    // Chooses which component class a place is looked up as: a stepper as CustomSlider, a box as
    // juce::ComboBox, a knob as CustomKnob. sliderFor looks up steppers and knobs alike as
    // juce::Slider.
    enum class Kind { stepper, box, knob };

    // Expected position of one parameter's caption label and control, in editor coordinates.
    // Lookups compare bounds with ==, so these must match the editor's layout to the pixel.
    struct ControlPlace
    {
        const char* parameterId;
        const char* caption;
        // Exact bounds of the caption label. For example, the "/" label between the two
        // time-signature steppers is only 15 wide.
        juce::Rectangle<int> captionBounds;
        Kind kind;
        // Exact bounds of the control. Both the layout test and every helper that fetches a
        // control by parameter id use them.
        juce::Rectangle<int> controlBounds;
    };

    // One entry per parameter, 22 in all. placeOf returns the first match, so a duplicated id
    // would hide the later entry. For example, tempo's stepper spans x 7 to 70 and y 53 to 81.
    const ControlPlace controlPlaces[] = {
        { id::tempo,               "TEMPO",          { 5, 32, 60, 12 },    Kind::stepper, { 7, 53, 64, 29 } },
        { id::feel,                "FEEL",           { 86, 32, 60, 12 },   Kind::box,     { 88, 53, 64, 29 } },
        { id::timeSignatureTop,    "TIME SIGNATURE", { 5, 101, 142, 12 },  Kind::stepper, { 7, 122, 64, 29 } },
        { id::timeSignatureBottom, "/",              { 72, 129, 15, 12 },  Kind::stepper, { 88, 122, 64, 29 } },
        { id::rudiment,            "RUDIMENT",       { 5, 170, 142, 12 },  Kind::box,     { 7, 191, 145, 29 } },
        { id::delay,               "DELAY",          { 5, 239, 60, 12 },   Kind::stepper, { 7, 260, 64, 29 } },
        { id::reps,                "REPS",           { 86, 239, 60, 12 },  Kind::stepper, { 88, 260, 64, 29 } },
        { id::root,                "ROOT",           { 166, 32, 60, 12 },  Kind::box,     { 168, 53, 64, 29 } },
        { id::octave,              "OCTAVE",         { 247, 32, 60, 12 },  Kind::stepper, { 249, 53, 64, 29 } },
        { id::scale,               "SCALE",          { 166, 101, 141, 12 }, Kind::box,    { 168, 122, 145, 29 } },
        { id::chaos,               "CHAOS",          { 166, 170, 60, 12 }, Kind::stepper, { 168, 191, 64, 29 } },
        { id::range,               "RANGE",          { 247, 170, 60, 12 }, Kind::stepper, { 249, 191, 64, 29 } },
        { id::voices,              "VOICES",         { 166, 239, 60, 12 }, Kind::stepper, { 168, 260, 64, 29 } },
        { id::offset,              "OFFSET",         { 247, 239, 60, 12 }, Kind::stepper, { 249, 260, 64, 29 } },
        { id::attack,              "A",              { 325, 32, 60, 12 },  Kind::knob,    { 338, 45, 57, 56 } },
        { id::decay,               "D",              { 325, 101, 60, 12 }, Kind::knob,    { 338, 114, 57, 56 } },
        { id::sustain,             "S",              { 325, 170, 60, 12 }, Kind::knob,    { 338, 183, 57, 56 } },
        { id::release,             "R",              { 325, 239, 60, 12 }, Kind::knob,    { 338, 252, 57, 56 } },
        { id::pregain,             "PRE",            { 723, 32, 60, 12 },  Kind::knob,    { 738, 45, 57, 56 } },
        { id::separation,          "SEP",            { 723, 101, 60, 12 }, Kind::knob,    { 738, 114, 57, 56 } },
        { id::mix,                 "MIX",            { 723, 170, 60, 12 }, Kind::knob,    { 738, 183, 57, 56 } },
        { id::volume,              "VOL",            { 723, 239, 60, 12 }, Kind::knob,    { 738, 252, 57, 56 } },
    };

    // Linear search that compares ids as juce::String. An unknown id throws std::invalid_argument
    // carrying the id, which gtest reports as a failure of the running test.
    const ControlPlace& placeOf (const char* parameterId)
    {
        // The id is the only key here, so two entries for one id resolve to the first.
        for (const auto& place : controlPlaces)
            if (juce::String (place.parameterId) == parameterId)
                return place;
        throw std::invalid_argument (parameterId);
    }

    // Searches only the parent's direct children, and only for bounds equal to the given ones
    // exactly. A child with matching bounds but the wrong class is skipped, so a label and a
    // control may share bounds without confusing the lookup.
    template <typename ComponentType>
    ComponentType* childWithBounds (juce::Component& parent, juce::Rectangle<int> bounds)
    {
        for (auto* child : parent.getChildren())
            if (child->getBounds() == bounds)
                if (auto* typed = dynamic_cast<ComponentType*> (child))
                    return typed;
        // The caller decides whether a missing child means failure: the fixture helpers throw, and
        // the tests assert.
        return nullptr;
    }

    // The slider's value text box is taken to be its first Label child. This gives nullptr when
    // the slider shows no text box.
    juce::Label* valueBoxOf (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    }

    // Runs the message loop for 50 ms so that asynchronously posted work is delivered before the
    // next check.
    void pumpMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    // Returns the largest per-channel difference of red, green and blue, ignoring alpha. For
    // example, 0xff8a61c1 against 0xff8b60c1 gives max(1, 1, 0) = 1, within the tolerance of 2
    // used for section colours.
    int channelDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                           std::abs ((int) a.getGreen() - (int) b.getGreen()),
                           std::abs ((int) a.getBlue() - (int) b.getBlue()));
    }

    // Every test gets a fresh processor and its editor. editor is declared after processor, so it
    // is destroyed first even without TearDown.
    class EditorTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The processor creates the editor and the unique_ptr takes ownership. The assert
            // fails the test if the editor is not of this class.
            editor.reset (dynamic_cast<Velisto_v3AudioProcessorEditor*> (processor.createEditorIfNeeded()));
            ASSERT_NE (editor, nullptr);
        }

        void TearDown() override
        {
            // Deletes the editor explicitly before the processor it was created from goes away.
            editor.reset();
        }

        // Takes a value in the parameter's own units and converts it to the 0..1 range with
        // convertTo0to1. It then sets the parameter with host notification, the way a host would.
        // The tests read the bound control straight after, without running the message loop.
        void setPlain (const char* parameterId, float value)
        {
            auto* parameter = processor.getParameters().getParameter (parameterId);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        // Reads the parameter back in its own units, not normalised.
        float plain (const char* parameterId) const { return processor.readParameter (parameterId); }

        // Throws rather than returning null, so a missing control fails the test with a message
        // naming the parameter.
        juce::Slider& sliderFor (const char* parameterId)
        {
            auto* slider = childWithBounds<juce::Slider> (*editor, placeOf (parameterId).controlBounds);
            if (slider == nullptr)
                throw std::runtime_error (std::string ("no slider for ") + parameterId);
            return *slider;
        }

        juce::ComboBox& boxFor (const char* parameterId)
        {
            auto* box = childWithBounds<juce::ComboBox> (*editor, placeOf (parameterId).controlBounds);
            if (box == nullptr)
                throw std::runtime_error (std::string ("no box for ") + parameterId);
            return *box;
        }

        // Renders the editor and its children at scale 1.0 into an image of the editor's size, 800
        // x 320.
        juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

        Velisto_v3AudioProcessor processor;
        std::unique_ptr<Velisto_v3AudioProcessorEditor> editor;
    };

    //==========================================================================
    TEST_F (EditorTest, OpensAtFixedSizeAndPaintsTheWholeWindow)
    {
        // The window has a fixed size: 800 x 320 and not resizable.
        EXPECT_EQ (editor->getWidth(), 800);
        EXPECT_EQ (editor->getHeight(), 320);
        EXPECT_FALSE (editor->isResizable());

        // The snapshot must cover the whole window, not only part of it.
        const auto image = snapshot();
        EXPECT_EQ (image.getWidth(), 800);
        EXPECT_EQ (image.getHeight(), 320);
    }

    TEST_F (EditorTest, SectionsShowTheirColoursWhereNoControlCovers)
    {
        // Each probe is a point where no control covers its section. Dividers sit at x 159 to 160,
        // 320 and 399 to 400, between the rhythm, pitch, synth and display sections.
        struct Probe { int x, y; juce::uint32 argb; const char* what; };
        const Probe probes[] = {
            { 80, 303, 0xff8a61c1, "rhythm" },    { 150, 100, 0xff8a61c1, "rhythm" },
            { 159, 300, 0xff111111, "divider" },  { 160, 40, 0xff111111, "divider" },
            { 240, 303, 0xff0fc0c8, "pitch" },    { 310, 160, 0xff0fc0c8, "pitch" },
            { 320, 300, 0xff111111, "divider" },
            { 323, 314, 0xffe3960e, "synth" },    { 330, 160, 0xffe3960e, "synth" },
            { 399, 300, 0xff111111, "divider" },  { 400, 40, 0xff111111, "divider" },
            { 401, 160, 0xff002352, "display" },  { 450, 306, 0xff002352, "display" },
            { 403, 160, 0xff426b97, "frame" },    { 720, 160, 0xff426b97, "frame" },
            { 560, 317, 0xff426b97, "frame" },
            { 730, 314, 0xff002352, "levels" },   { 799, 160, 0xff002352, "levels" },
        };

        // A tolerance of 2 per channel allows small rendering differences. A failure message
        // prints the colour actually found.
        const auto image = snapshot();
        for (const auto& probe : probes)
            EXPECT_LE (channelDistance (image.getPixelAt (probe.x, probe.y), juce::Colour (probe.argb)), 2)
                << probe.what << " at " << probe.x << "," << probe.y << " is "
                << image.getPixelAt (probe.x, probe.y).toDisplayString (true);

        // The headings are part of the picture: dark text on the light sections, light on LEVELS.
        auto countPixels = [&image] (juce::Rectangle<int> area, auto predicate)
        {
            // Counts the pixels in the area that satisfy the predicate, row by row. The predicate
            // is generic so either isDark or isLight fits.
            int count = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    count += predicate (image.getPixelAt (x, y)) ? 1 : 0;
            return count;
        };
        // Dark text has brightness below 0.2 and stands out against the light section fills.
        auto isDark = [] (juce::Colour c) { return c.getBrightness() < 0.2f; };
        // Light text must be both bright and nearly unsaturated, so a bright coloured fill does
        // not count as text.
        auto isLight = [] (juce::Colour c) { return c.getBrightness() > 0.8f && c.getSaturation() < 0.1f; };
        // More than 40 matching pixels in the top 30 rows shows the heading text was drawn. Each
        // area stays inside one section, between the dividers.
        EXPECT_GT (countPixels ({ 0, 0, 159, 30 }, isDark), 40) << "RHYTHM";
        EXPECT_GT (countPixels ({ 161, 0, 158, 30 }, isDark), 40) << "PITCH";
        EXPECT_GT (countPixels ({ 321, 0, 78, 30 }, isDark), 40) << "SYNTH";
        EXPECT_GT (countPixels ({ 721, 0, 79, 30 }, isLight), 40) << "LEVELS";
    }

    TEST_F (EditorTest, EveryControlAndCaptionSitsInItsPlace)
    {
        for (const auto& place : controlPlaces)
        {
            // Tags any failure in this iteration with the parameter id.
            SCOPED_TRACE (place.parameterId);

            // The caption must be a Label at exactly its bounds, with its text, and visible.
            auto* caption = childWithBounds<juce::Label> (*editor, place.captionBounds);
            ASSERT_NE (caption, nullptr);
            EXPECT_EQ (caption->getText(), juce::String (place.caption));
            EXPECT_TRUE (caption->isVisible());

            juce::Component* control = nullptr;
            // The control must be of the class its kind names. A plain juce::Slider at a stepper's
            // place would not match.
            switch (place.kind)
            {
                case Kind::stepper: control = childWithBounds<CustomSlider> (*editor, place.controlBounds); break;
                case Kind::box:     control = childWithBounds<juce::ComboBox> (*editor, place.controlBounds); break;
                case Kind::knob:    control = childWithBounds<CustomKnob> (*editor, place.controlBounds); break;
            }
            // The control must exist before its visibility and child index are checked.
            ASSERT_NE (control, nullptr);
            EXPECT_TRUE (control->isVisible());

            // The viewers come first, so every control lies above them.
            EXPECT_GE (editor->getIndexOfChildComponent (control), 5);
        }

        // The first five children must be waveform viewers stacked at the same 288 x 288 square,
        // each with voiceIndex equal to its child index. NoteDisplayTest relies on this order.
        for (int i = 0; i < 5; ++i)
        {
            auto* viewer = dynamic_cast<Velisto_v3AudioProcessorEditor::WaveformViewer*> (editor->getChildComponent (i));
            ASSERT_NE (viewer, nullptr) << i;
            EXPECT_EQ (viewer->getBounds(), juce::Rectangle<int> (423, 2, 288, 288));
            EXPECT_EQ (viewer->voiceIndex, i);
        }
    }

    //==========================================================================
    // Each control moves its parameter, and the host moving the parameter moves the control.
    struct Binding
    {
        // The parameter that this row tests in both directions.
        const char* parameterId;
        double setOnControl;     // slider value, or item index of a box
        float expectedPlain;
        float setByHost;
        double expectedOnControl; // slider value, or item index of a box
    };

    // Box item indexes are not always the parameter's value. feel and root take the index as their
    // value, but rudiment and scale are one higher. For example, rudiment index 18 gives 19.0, and
    // a host value of 5.0 selects index 4.
    const Binding bindings[] = {
        { id::tempo, 120, 120.0f, 87.0f, 87 },
        { id::feel, 2, 2.0f, 0.0f, 0 },
        { id::timeSignatureTop, 7, 7.0f, 3.0f, 3 },
        { id::timeSignatureBottom, 8, 8.0f, 16.0f, 16 },
        { id::rudiment, 18, 19.0f, 5.0f, 4 },
        { id::delay, 5, 5.0f, 12.0f, 12 },
        { id::reps, 3, 3.0f, 32.0f, 32 },
        { id::root, 11, 11.0f, 3.0f, 3 },
        { id::octave, 8, 8.0f, 2.0f, 2 },
        { id::scale, 15, 16.0f, 2.0f, 1 },
        { id::chaos, 0.4, 0.4f, 0.9f, 0.9 },
        { id::range, -4, -4.0f, 3.0f, 3 },
        { id::voices, 5, 5.0f, 1.0f, 1 },
        { id::offset, 31, 31.0f, 0.0f, 0 },
        { id::attack, 0.5, 0.5f, 0.2f, 0.2 },
        { id::decay, 0.3, 0.3f, 0.9f, 0.9 },
        { id::sustain, 0.25, 0.25f, 0.6f, 0.6 },
        { id::release, 2.5, 2.5f, 4.0f, 4.0 },
        { id::pregain, -0.5, -0.5f, 0.7f, 0.7 },
        { id::separation, 0.1, 0.1f, 0.8f, 0.8 },
        { id::mix, 0.3, 0.3f, 1.0f, 1.0 },
        { id::volume, -0.25, -0.25f, 0.5f, 0.5 },
    };

    // First moves the control and expects the parameter to follow, then moves the parameter as a
    // host would and expects the control to follow.
    TEST_F (EditorTest, ControlsAndParametersFollowEachOther)
    {
        for (const auto& binding : bindings)
        {
            SCOPED_TRACE (binding.parameterId);
            // Boxes go by item index; steppers and knobs both go by slider value.
            if (placeOf (binding.parameterId).kind == Kind::box)
            {
                auto& box = boxFor (binding.parameterId);
                // Synchronous notification lets the attachment write the parameter before the next
                // line reads it.
                box.setSelectedItemIndex ((int) binding.setOnControl, juce::sendNotificationSync);
                EXPECT_NEAR (plain (binding.parameterId), binding.expectedPlain, 1e-4);

                setPlain (binding.parameterId, binding.setByHost);
                EXPECT_EQ (box.getSelectedItemIndex(), (int) binding.expectedOnControl);
            }
            else
            {
                auto& slider = sliderFor (binding.parameterId);
                // Synchronous notification means the parameter is already set when it is read
                // back.
                slider.setValue (binding.setOnControl, juce::sendNotificationSync);
                EXPECT_NEAR (plain (binding.parameterId), binding.expectedPlain, 1e-4);

                setPlain (binding.parameterId, binding.setByHost);
                // Slider values are compared with a tolerance because they pass through the
                // normalised 0..1 form.
                EXPECT_NEAR (slider.getValue(), binding.expectedOnControl, 1e-4);
            }
        }
    }

    // The voices stepper must run from 1 to 5 in whole steps, matching the five waveform viewers.
    TEST_F (EditorTest, VoicesStepsOverItsParameterRange)
    {
        auto& voices = sliderFor (id::voices);
        EXPECT_DOUBLE_EQ (voices.getMinimum(), 1.0);
        EXPECT_DOUBLE_EQ (voices.getMaximum(), 5.0);
        EXPECT_DOUBLE_EQ (voices.getInterval(), 1.0);
    }

    TEST_F (EditorTest, BoxesListTheirItemTextsInParameterOrder)
    {
        // Each list gives every item's text in the order of the parameter's values.
        const std::pair<const char*, juce::StringArray> lists[] = {
            { id::feel, { "0.5x", "1x", "2x" } },
            { id::root, { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B" } },
            { id::rudiment, { "Single Stroke Roll", "Single Stroke Four", "Triple Stroke Roll", "Double Stroke Roll",
                              "Single Paradiddle", "Double Paradiddle", "Triple Paradiddle", "Paradiddle-Diddle",
                              "Single Flammed Mill", "Swiss Army Triplet", "Inverted Flam Tap", "Flam Drag",
                              "Double Drag Tap", "Lesson 25", "Single Dragadiddle", "Drag Paradiddle #2",
                              "Double Ratamacue", "Triple Ratamacue", "Random" } },
            { id::scale, { "Major (Ionian)", "Natural Minor (Aeolian)", "Harmonic Minor", "Dorian", "Phrygian",
                           "Lydian", "Mixolydian", "Locrian", "Major Pentatonic", "Minor Pentatonic",
                           "Major Blues", "Minor Blues", "Diminished Whole-Half", "Diminished Half-Whole",
                           "Whole Tone", "Chromatic" } },
        };
        for (const auto& [parameterId, texts] : lists)
        {
            auto& box = boxFor (parameterId);
            // The item count must match exactly before items are compared one by one.
            ASSERT_EQ (box.getNumItems(), texts.size()) << parameterId;
            for (int i = 0; i < texts.size(); ++i)
            {
                EXPECT_EQ (box.getItemText (i), texts[i]) << parameterId << " item " << i;
                // Item ids start at 1 because a JUCE ComboBox treats id 0 as no selection.
                EXPECT_EQ (box.getItemId (i), i + 1) << parameterId << " item " << i;
            }
        }
    }

    // volume is shown as a percentage of its range, -1 to 1. Plain 0.0 shows "50%", -1 shows "0%"
    // and 1 shows "100%". chaos 0.75 shows "75%".
    TEST_F (EditorTest, ControlsShowTheirTexts)
    {
        struct Shown { const char* parameterId; float plainValue; const char* text; };
        const Shown defaults[] = {
            { id::chaos, 0.75f, "75%" }, { id::separation, 0.5f, "50%" },
            { id::mix, 0.5f, "50%" },    { id::volume, 0.0f, "50%" },
        };
        const Shown afterChange[] = {
            { id::volume, -1.0f, "0%" },  { id::volume, 1.0f, "100%" }, { id::chaos, 0.0f, "0%" },
            { id::rudiment, 1.0f, "Single Stroke Roll" }, { id::rudiment, 19.0f, "Random" },
            { id::scale, 16.0f, "Chromatic" }, { id::scale, 1.0f, "Major (Ionian)" },
            { id::root, 10.0f, "Bb" },
        };

        // Returns a box's selected text, or a slider's value box text. The placeholder makes a
        // missing value box fail with a readable message.
        auto textOf = [this] (const char* parameterId)
        {
            if (placeOf (parameterId).kind == Kind::box)
                return boxFor (parameterId).getText();
            auto* valueBox = valueBoxOf (sliderFor (parameterId));
            return valueBox != nullptr ? valueBox->getText() : juce::String ("<no value box>");
        };

        // The default values, as the editor opens.
        for (const auto& shown : defaults)
            EXPECT_EQ (textOf (shown.parameterId), juce::String (shown.text)) << shown.parameterId;
        // feel's default shows the "1x" item.
        EXPECT_EQ (boxFor (id::feel).getText(), juce::String ("1x"));

        for (const auto& shown : afterChange)
        {
            // Changes from the host side; the shown text must update without running the message
            // loop.
            setPlain (shown.parameterId, shown.plainValue);
            EXPECT_EQ (textOf (shown.parameterId), juce::String (shown.text))
                << shown.parameterId << " at " << shown.plainValue;
        }
    }

    TEST_F (EditorTest, TypingIntoChaosReadsPercentages)
    {
        struct Typed { const char* text; float expected; };
        // Typed text is read as a percentage with or without the sign. "150%" is held at 1.0, and
        // an empty text gives 0.
        const Typed cases[] = { { "40%", 0.4f }, { "40", 0.4f }, { "150%", 1.0f }, { "", 0.0f }, { "12%", 0.12f } };

        auto* valueBox = valueBoxOf (sliderFor (id::chaos));
        ASSERT_NE (valueBox, nullptr);

        for (const auto& typed : cases)
        {
            SCOPED_TRACE (typed.text);
            // Resetting to 0.75 each time makes every typed case move away from a known value.
            setPlain (id::chaos, 0.75f);

            // showEditor opens the label's in-place TextEditor, which this test then checks for
            // style and fills with text.
            valueBox->showEditor();
            auto* textEditor = valueBox->getCurrentTextEditor();
            ASSERT_NE (textEditor, nullptr);
            // The in-place editor blends into the box.
            EXPECT_EQ (textEditor->getJustificationType(), juce::Justification (juce::Justification::centred));
            EXPECT_EQ (textEditor->getLeftIndent(), 4);
            // A fully transparent background lets the box's own drawing show through the editor.
            EXPECT_EQ (textEditor->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0x00000000));

            // The text is set without a change notification. hideEditor (false) keeps the
            // contents, so closing the editor applies them.
            textEditor->setText (typed.text, false);
            valueBox->hideEditor (false);

            EXPECT_NEAR (plain (id::chaos), typed.expected, 1e-4);
            // The label shows the result rounded to a whole percent: 0.12 gives "12%", and 150%
            // shows as "100%".
            EXPECT_EQ (valueBox->getText(), juce::String (juce::roundToInt (typed.expected * 100.0f)) + "%");
        }
    }

    //==========================================================================
    // Knob drags: right and up raise, left and down lower, 0.003 of the range per pixel.
    class KnobDrag
    {
    public:
        // Keeps a reference only, so the knob must outlive this object. Events are sent straight
        // to the knob's mouse handlers, not through the desktop.
        explicit KnobDrag (CustomKnob& knobToDrag) : knob (knobToDrag) {}

        // The press happens at pressPoint and is not marked as a drag.
        void press()
        {
            knob.mouseDown (event ({}, false));
        }

        // Offsets are from the press point: the knob puts the pointer back there after every movement.
        void moveBy (juce::Point<float> offset)
        {
            // Offsets are not cumulative: two moves of -100 are each measured from the press
            // point.
            knob.mouseDrag (event (offset, true));
        }

        void release()
        {
            // The release reports the press point because the knob has put the pointer back there.
            knob.mouseUp (event ({}, true));
        }

        // Converts to screen coordinates so it can be compared with the main mouse source's
        // position.
        juce::Point<float> pressPointOnScreen() const
        {
            return knob.localPointToGlobal (pressPoint);
        }

    private:
        // Builds a left-button event at pressPoint plus offset. The knob is both the event and the
        // originating component, the mouse-down position is always pressPoint, and the click count
        // is 1.
        juce::MouseEvent event (juce::Point<float> offset, bool dragged)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pressPoint + offset,
                                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                     juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation,
                                     juce::MouseInputSource::defaultRotation,
                                     juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                     &knob, &knob, now, pressPoint, now, 1, dragged);
        }

        CustomKnob& knob;
        // Lies inside the 57 x 56 knob.
        const juce::Point<float> pressPoint { 22.0f, 22.0f };
    };

    struct DragCase
    {
        const char* name;
        const char* parameterId;
        float startValue;
        // Moves and valuesAfterEachMove pair up by index. The values list must be at least as long
        // as the moves, and not empty, because back() is read after release.
        std::vector<juce::Point<float>> moves; // offsets from the press point, in order
        // Knob value expected after the move at the same index, in the parameter's own units.
        std::vector<double> valuesAfterEachMove;
    };

    TEST_F (EditorTest, KnobDragsMoveThroughTheRangeAndRememberTheExcess)
    {
        // The value asked for is start + (dx - dy) x 0.003 x range width, held within the range.
        // Right 100 gives 0.2 + 0.3 = 0.5, and right and up 100 each give 0.8. Down 50 gives 0.05,
        // and left 100 is held at 0. volume's range is 2 wide, so 100 px right from 0 gives 0.6.
        const DragCase cases[] = {
            { "right", id::mix, 0.2f, { { 100, 0 } }, { 0.5 } },
            { "up", id::mix, 0.2f, { { 0, -100 } }, { 0.5 } },
            { "right and up", id::mix, 0.2f, { { 100, -100 } }, { 0.8 } },
            { "down", id::mix, 0.2f, { { 0, 50 } }, { 0.05 } },
            { "left past the minimum", id::mix, 0.2f, { { -100, 0 } }, { 0.0 } },
            { "right on a wider range", id::volume, 0.0f, { { 100, 0 } }, { 0.6 } },
            // 400 px right asks for 0.2 + 1.2, held at 1; 100 px back still asks for 1.1.
            { "past the maximum and back", id::mix, 0.2f,
              { { 400, 0 }, { -100, 0 }, { -100, 0 } }, { 1.0, 1.0, 0.8 } },
        };

        for (const auto& c : cases)
        {
            // Tags each failure with the case name.
            SCOPED_TRACE (c.name);
            // Sets the start value from the host side before the knob is found and pressed.
            setPlain (c.parameterId, c.startValue);
            auto* knob = childWithBounds<CustomKnob> (*editor, placeOf (c.parameterId).controlBounds);
            ASSERT_NE (knob, nullptr);

            KnobDrag drag (*knob);
            drag.press();
            // The pointer is hidden while the knob is pressed.
            EXPECT_TRUE (knob->getMouseCursor() == juce::MouseCursor::NoCursor);

            for (size_t i = 0; i < c.moves.size(); ++i)
            {
                drag.moveBy (c.moves[i]);
                EXPECT_NEAR (knob->getValue(), c.valuesAfterEachMove[i], 1e-6) << "after move " << i;
            }

            // The pointer was put back where the press happened.
            const auto pointer = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
            // Within one pixel of the press point on screen, after every move.
            EXPECT_NEAR (pointer.x, drag.pressPointOnScreen().x, 1.0f);
            EXPECT_NEAR (pointer.y, drag.pressPointOnScreen().y, 1.0f);

            drag.release();
            // The normal pointer comes back on release.
            EXPECT_TRUE (knob->getMouseCursor() == juce::MouseCursor::NormalCursor);

            // The knob tells the attachment asynchronously.
            pumpMessages();
            // After the messages are delivered, the parameter must hold the last value the knob
            // reached.
            EXPECT_NEAR (plain (c.parameterId), c.valuesAfterEachMove.back(), 1e-4);
        }
    }

    //==========================================================================
    // The note display.
    class NoteDisplayTest : public EditorTest
    {
    protected:
        // The processor's shared note display state, which the editor reads on each timer tick.
        NoteDisplayData& notes() { return processor.getNoteDisplayData(); }

        // Publishes a captured sound of the given per-channel constant levels.
        void publishView (std::vector<float> channelLevels, int samples = 3072)
        {
            // Sizes the view to one channel per level and the given sample count before writing
            // into it.
            notes().prepareView ((int) channelLevels.size(), samples);
            auto& view = notes().viewForWriting();
            for (int channel = 0; channel < (int) channelLevels.size(); ++channel)
                juce::FloatVectorOperations::fill (view.getWritePointer (channel), channelLevels[(size_t) channel],
                                                   samples);
            // The view is filled before it is marked changed and published, so the editor sees
            // complete contents.
            notes().markViewChanged();
            notes().publishViewIfChanged();
        }

        // Valid only for indexes 0 to 4, the viewers that come first among the editor's children.
        Velisto_v3AudioProcessorEditor::WaveformViewer& viewer (int index)
        {
            return *dynamic_cast<Velisto_v3AudioProcessorEditor::WaveformViewer*> (editor->getChildComponent (index));
        }

        // Visibility of the five viewers in child order, for comparison with a whole expected row
        // at once.
        std::array<bool, 5> visibility()
        {
            std::array<bool, 5> shown {};
            for (int i = 0; i < 5; ++i)
                shown[(size_t) i] = viewer (i).isVisible();
            return shown;
        }
    };

    struct Tick
    {
        // Names the tick in failure traces.
        const char* situation;
        // Whether a melody step fired before this tick.
        bool stepFired;
        float voices;
        std::vector<float> channelLevels;
        std::array<bool, 5> expectedVisible;
        const char* description; // what a screen reader reads for the display
        const char* announced;   // the last announcement after the tick
    };

    // Ticks run in order and depend on the ones before. "Answer stopped" is announced only because
    // the previous tick was playing. Voice count limits how many viewers show and how many notes
    // are named. Levels of ±0.00009 count as silent, but 0.0002 on one channel is enough to show
    // strings.
    TEST_F (NoteDisplayTest, TicksShowOneStringPerVoiceWhileTheMelodyPlaysAudiblyAndSayWhichNotes)
    {
        constexpr bool y = true, n = false;
        const Tick ticks[] = {
            { "melody stopped", n, 5, { 0.05f, 0.05f }, { n, n, n, n, n }, "Listening", "" },
            { "two voices", y, 2, { 0.05f, 0.05f }, { y, y, n, n, n }, "Answer playing: C4, E4", "Answer playing" },
            { "raised to five", y, 5, { 0.05f, 0.05f }, { y, y, y, y, y }, "Answer playing: C4, E4, G4, Bb4, Eb2", "Answer playing" },
            { "melody stops again", n, 5, { 0.05f, 0.05f }, { n, n, n, n, n }, "Listening", "Answer stopped" },
            { "silent capture", y, 5, { 0.00009f, -0.00009f }, { n, n, n, n, n }, "Answer playing", "Answer playing" },
            { "only the second channel audible", y, 3, { 0.0f, 0.0002f }, { y, y, y, n, n }, "Answer playing: C4, E4, G4",
              "Answer playing" },
            { "one voice", y, 1, { 0.05f, 0.05f }, { y, n, n, n, n }, "Answer playing: C4", "Answer playing" },
        };

        // Notes per voice; C4, E4, G4, Bb4 and Eb2 in the descriptions name these five, with 60 as
        // C4.
        const int voiceNotes[] = { 60, 64, 67, 70, 39 };
        for (int i = 0; i < 5; ++i)
            notes().setVoiceNote (i, voiceNotes[i]);
        notes().setTimbreNoteClass (0);
        // Child 5 comes right after the five viewers and describes the display.
        auto* display = dynamic_cast<NoteDisplayDescription*> (editor->getChildComponent (5));
        ASSERT_NE (display, nullptr);
        editor->addToDesktop (0); // screen readers meet only what is on the screen
        auto* handler = display->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        // Accessibility exposes the display as an image titled "Note display", with a value that
        // carries the description.
        EXPECT_EQ (handler->getTitle(), "Note display");
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::image);
        ASSERT_NE (handler->getValueInterface(), nullptr);

        for (const auto& tick : ticks)
        {
            SCOPED_TRACE (tick.situation);
            setPlain (id::voices, tick.voices);
            publishView (tick.channelLevels);
            if (tick.stepFired)
                notes().raiseStepFired();
            else
                notes().clearStepFired();

            // Calls the timer callback directly, so exactly one tick happens at a known moment.
            editor->timerCallback();
            EXPECT_EQ (visibility(), tick.expectedVisible);
            EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), tick.description);
            EXPECT_EQ (display->lastAnnouncement(), tick.announced);
        }
    }

    // The string's vertical centre in each column of a viewer's picture: the
    // alpha-weighted mean row of the column, or -1 for an empty column.
    float traceRowAt (const juce::Image& image, int x)
    {
        // For example, a column with full alpha only at rows 10 and 12 gives (10 + 12) / 2 = 11.
        double weighted = 0.0, total = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const double alpha = image.getPixelAt (x, y).getFloatAlpha();
            weighted += alpha * y;
            total += alpha;
        }
        return total > 0.0 ? (float) (weighted / total) : -1.0f;
    }

    struct StringCase
    {
        const char* name;
        int timbreNoteClass;
        int voiceNoteClass;
        float level;
        float leftY, rightY; // where the straight string meets the viewer's edges
        float rise;          // the trace's offset above that line, halfLength x level
    };

    // Each note class has its own row: C at 287.98 at the bottom, B at 0 at the top, E at 183.26.
    // The rise is half the string's length times the level. The horizontal string is 288 long, so
    // 144 x 0.05 = 7.2 px. The diagonal is about 407 long, so about 203.6 x 0.0005, about 0.1.
    TEST_F (NoteDisplayTest, StringsRunFromTheTimbreRowToTheVoiceRow)
    {
        const StringCase cases[] = {
            { "C to B, about 407 pixels long", 0, 11, 0.0005f, 287.98f, 0.0f, 0.1f },
            { "B to C", 11, 0, 0.0005f, 0.0f, 287.98f, 0.1f },
            { "horizontal on E, lifted by its samples", 4, 4, 0.05f, 183.26f, 183.26f, 144.0f * 0.05f },
        };

        // With one voice, only viewer 0 draws a string.
        setPlain (id::voices, 1.0f);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            notes().setTimbreNoteClass (c.timbreNoteClass);
            notes().setVoiceNoteClass (0, c.voiceNoteClass);
            publishView ({ c.level, c.level });
            notes().raiseStepFired();
            editor->timerCallback();
            ASSERT_TRUE (viewer (0).isVisible());

            const auto image = viewer (0).createComponentSnapshot (viewer (0).getLocalBounds(), true, 1.0f);
            ASSERT_EQ (image.getWidth(), 288);
            for (int x : { 8, 72, 144, 216, 280 })
            {
                // Fraction of the width at the column's centre: x 144 gives 144.5 / 288, about
                // 0.502.
                const float along = ((float) x + 0.5f) / 288.0f;
                // The straight line between the edge rows, lifted by the rise. For C to B at x
                // 144: 287.98 - 287.98 x 0.502 - 0.1, about 143.4.
                const float expected = c.leftY + (c.rightY - c.leftY) * along - c.rise;
                // A stroke whose centre falls near row 0 or 287 is partly cut off, which would
                // move the weighted mean.
                if (expected < 1.0f || expected > 287.0f)
                    continue; // the edges of the picture cut the stroke in half
                // Allows 1.5 px for antialiasing and stroke width.
                EXPECT_NEAR (traceRowAt (image, x), expected, 1.5f) << "column " << x;
            }
        }
    }

    TEST_F (NoteDisplayTest, FrameEdgeIsRedrawnOverAStringOnTheTopRow)
    {
        // B to B puts the string on row 0, the viewer's top edge.
        setPlain (id::voices, 1.0f);
        notes().setTimbreNoteClass (11);
        notes().setVoiceNoteClass (0, 11);
        publishView ({ 0.0005f });
        notes().raiseStepFired();
        editor->timerCallback();

        // The viewer draws the string along its top edge ...
        const auto string = viewer (0).createComponentSnapshot (viewer (0).getLocalBounds(), true, 1.0f);
        // A clearly visible stroke on the viewer's own top row.
        EXPECT_GT (string.getPixelAt (100, 0).getFloatAlpha(), 0.2f);

        // ... and the window shows the frame colour there, not the light string.
        const auto window = snapshot();
        // The viewers' top row is window row 2. These x values lie inside the viewer, from 423 to
        // 710, and the frame colour must win there within 12 per channel.
        for (int x : { 430, 523, 600, 700 })
            EXPECT_LE (channelDistance (window.getPixelAt (x, 2), juce::Colour (0xff426b97)), 12) << x;
    }

    //==========================================================================
    TEST (EditorLifetime, ClosingWithAnOpenListClosesTheListFirst)
    {
        // Opening a popup list needs a real display.
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "needs a display";

        Velisto_v3AudioProcessor processor;
        // Held as the base editor class so that resetting it runs the editor's own destruction.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto* box = childWithBounds<juce::ComboBox> (*editor, placeOf (id::rudiment).controlBounds);
        ASSERT_NE (box, nullptr);

        // Collects visible desktop windows. The editor itself is never added to the desktop here,
        // so only popup windows appear.
        auto visibleWindows = []
        {
            std::vector<juce::Component*> windows;
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (desktop.getComponent (i)->isVisible())
                    windows.push_back (desktop.getComponent (i));
            return windows;
        };

        // Checked at once: a bare X server gives no window the focus, and an
        // unfocused list closes itself at its next timer tick.
        box->showPopup();
        ASSERT_TRUE (box->isPopupActive());
        const auto lists = visibleWindows();
        // Only the list's own window may be showing.
        ASSERT_EQ (lists.size(), 1u);

        // The list draws with the box's look-and-feel: the rhythm section's fill.
        const auto list = lists.front()->createComponentSnapshot (lists.front()->getLocalBounds(), true, 1.0f);
        // The pixel just inside the top edge shows the outline colour; a pixel near the right side
        // shows the fill.
        EXPECT_EQ (list.getPixelAt (list.getWidth() / 2, 1).getARGB(), 0xff684694u) << "outline";
        EXPECT_EQ (list.getPixelAt (list.getWidth() - 6, list.getHeight() / 2).getARGB(), 0xffe6dff1u) << "fill";

        // Destroying the editor must close the open list straight away.
        editor.reset();
        EXPECT_TRUE (visibleWindows().empty());

        pumpMessages(); // the list window is deleted later; it must not touch the gone look-and-feel
        // Returns false when no menu was left to dismiss.
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    }
}
