/*
 * Answers parameter questions from a private processor instance made with the settings object.
 * resolve maps an ID and typed value to a normalised value, apply resolves each setting and sends
 * it to a hosted plug-in, and toPlain and hostedPlain map normalised values back. Text values are
 * parsed against the shared parameter table, while the conversion to 0..1 uses the processor
 * parameter's own range. describeControls builds the help listing from the same table.
 */
#include "tools/render/ParameterSettings.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterTable.h"
#include "processor/ParameterText.h"
#include "processor/PluginProcessor.h"
#include "tools/host/PluginHost.h"

// A processor instance of our own serves as the parameter table: it holds exactly
// the parameters the bundle publishes. It never processes audio.
struct ParameterSettings::Catalogue
{
    Velisto_v3AudioProcessor processor;
};

ParameterSettings::ParameterSettings() : catalogue (std::make_unique<Catalogue>()) {}
ParameterSettings::~ParameterSettings() = default;

bool ParameterSettings::resolve (const juce::String& id, const juce::String& value, float& normalised, juce::String& error) const
{
    auto* parameter = catalogue->processor.getParameters().getParameter (id);
    if (parameter == nullptr)
    {
        // For an unknown ID the error lists every ranged parameter's ID in the processor's order,
        // so the user sees the valid spellings.
        juce::StringArray known;
        for (auto* p : catalogue->processor.getParameters().processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                known.add (ranged->getParameterID());
        error = "unknown parameter ID \"" + id + "\" (known: " + known.joinIntoString (", ") + ")";
        return false;
    }

    // The table's entry by the parameter's own ID, as the presets read settings.
    const int index = ParameterIds::indexOf (parameter->getParameterID().toRawUTF8());
    float plain = 0.0f;
    // The table is indexed only when index is valid, by short-circuit; a parse failure returns
    // with whatever error that call set.
    if (index < 0 || ! plainValueOfText (parameterTable[index], value.trim(), plain, error))
    {
        if (index < 0)
            error = "the parameter table has no \"" + id + "\"";
        return false;
    }
    // Plain to 0..1 through the parameter's range; e.g. for a linear 0 ... 10 range, plain 2.5
    // gives 0.25.
    normalised = parameter->getNormalisableRange().convertTo0to1 (plain);
    return true;
}

juce::String ParameterSettings::describeControls() const
{
    // A plain value as the control shows it: whole numbers without a point.
    const auto plainText = [] (float value) {
        // E.g. 3.0 prints as 3 and 0.25 as 0.25.
        return value == std::floor (value) ? juce::String ((int) value) : juce::String (value, 2);
    };
    juce::String text;
    for (const auto& entry : parameterTable)
    {
        const juce::String unit = entry.unit;
        juce::String values, defaultText;
        if (entry.kind == ParameterEntry::Kind::Choice)
        {
            juce::StringArray choices;
            for (int i = 0; i < entry.choiceCount; ++i)
                choices.add (entry.choices[i]);
            // E.g. choices A, B, C read "A, B, C (or 0 ... 2)"; the default is the choice at the
            // rounded default index.
            values = choices.joinIntoString (", ") + " (or 0 ... " + juce::String (entry.choiceCount - 1) + ")";
            defaultText = choices[juce::roundToInt (entry.defaultValue)];
        }
        else
        {
            // Percentages are set as shares of 1 (--set Mix=0.5 is 50 %).
            values = plainText (entry.minimum) + " ... " + plainText (entry.maximum);
            if (unit.isNotEmpty())
                values << " " << (unit == "%" ? juce::String ("(0 ... 100 %)") : unit);
            // Int parameters say whole numbers; other kinds name their step only when it is
            // positive.
            if (entry.kind == ParameterEntry::Kind::Int)
                values << ", whole numbers";
            else if (entry.step > 0.0f)
                values << " in steps of " << plainText (entry.step);
            defaultText = plainText (entry.defaultValue);
        }
        // At least two spaces between the columns, as help2man reads them;
        // the control's name in the window and what it does on the next line.
        const juce::String id = entry.id;
        // The ID is padded to 21 characters and the values to 44, each followed by at least two
        // spaces even when longer; the second line is indented 23 spaces (2 + 21), under the
        // values column.
        text << "  " << id << juce::String::repeatedString (" ", juce::jmax (2, 21 - id.length())) << values
             << juce::String::repeatedString (" ", juce::jmax (2, 44 - values.length())) << "default " << defaultText << "\n"
             << juce::String::repeatedString (" ", 23) << entry.label << ": " << entry.description << "\n";
    }
    return text;
}

float ParameterSettings::toPlain (const juce::String& id, float normalised) const
{
    auto* parameter = catalogue->processor.getParameters().getParameter (id);
    // An unknown ID gives 0 rather than an error.
    return parameter != nullptr ? parameter->getNormalisableRange().convertFrom0to1 (normalised) : 0.0f;
}

bool ParameterSettings::apply (juce::AudioPluginInstance& instance, const juce::StringArray& ids,
                               const juce::StringPairArray& values, juce::String& error) const
{
    for (const auto& id : ids)
    {
        float normalised = 0.0f;
        // The first failure stops the loop, so settings before it have already been sent to the
        // instance.
        if (! resolve (id, values[id], normalised, error))
            return false;
        // The ID is checked twice: against our own catalogue for its range, and against the loaded
        // instance, which may lack it.
        auto* hosted = PluginHost::parameterNamed (instance, id);
        if (hosted == nullptr)
        {
            error = "the loaded plug-in has no parameter \"" + id + "\"";
            return false;
        }
        hosted->setValueNotifyingHost (normalised);
    }
    return true;
}

float ParameterSettings::hostedPlain (juce::AudioPluginInstance& instance, const juce::String& id) const
{
    auto* hosted = PluginHost::parameterNamed (instance, id);
    // The hosted value is read normalised and converted with our catalogue's range; a missing ID
    // on either side gives 0.
    return hosted != nullptr ? toPlain (id, hosted->getValue()) : 0.0f;
}
