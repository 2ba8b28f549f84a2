// The editor on screens above 100 %: hosts draw it at their display's scale,
// and its pictures (section headings, note names, wordmark, stepper and
// drop-down buttons, knobs) must be as sharp there as its text, not a 100 %
// picture magnified. At 100 % nothing changes (the other editor tests).
#include "editor/EmbeddedImages.h"
#include "editor/PluginEditor.h"
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EdgeEnergy.h"

#include <gtest/gtest.h>


TEST (EditorScale, AtTwiceTheSizeThePicturesAreDrawnSharpNotMagnified)
{
    Velisto_v3AudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    const auto sharp = editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f);
    ASSERT_EQ (sharp.getWidth(), 1600);
    ASSERT_EQ (sharp.getHeight(), 640);

    const auto before = magnified (embeddedImage ("uiv8.png"), { 0.0f, 0.0f, 800.0f, 320.0f }, 800, 320, 2.0f);
    for (const auto& a : editorPictureAreas)
    {
        SCOPED_TRACE (a.what);
        const auto area2x = a.area * 2;
        const double now = edgeEnergy (sharp, area2x), then = edgeEnergy (before, area2x);
        ASSERT_GT (then, 0.0) << "something is drawn there";
        EXPECT_GT (now, 1.4 * then) << "edge energy " << now << " against a magnified 100 % picture's " << then;
    }

    // A stepper's up button against its 100 % picture magnified.
    juce::Component* upButton = nullptr;
    for (auto* child : editor->getChildren())
    {
        if (child->getTitle() == ParameterIds::entry (ParameterIds::voices).name)
            for (auto* part : child->getChildren())
                if (auto* button = dynamic_cast<juce::Button*> (part); button != nullptr && button->getButtonText() == "+")
                    upButton = button;
    }
    ASSERT_NE (upButton, nullptr);
    {
        SCOPED_TRACE ("the stepper's up button");
        const auto bounds = editor->getLocalArea (upButton, upButton->getLocalBounds());
        const auto then = magnified (embeddedImage ("up-button.png"),
                                     { 0.0f, 0.0f, (float) bounds.getWidth(), (float) bounds.getHeight() }, bounds.getWidth(),
                                     bounds.getHeight(), 2.0f);
        const double now = edgeEnergy (sharp, bounds * 2);
        EXPECT_GT (now, 1.4 * edgeEnergy (then, then.getBounds())) << now;
    }
}
