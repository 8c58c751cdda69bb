/*
 * Builds the echo processor and answers the host's fixed questions about it. The constructor sets
 * up stereo in and out buses and the parameter state, then fills every curve point with its
 * default and switches every band on. It looks up the raw parameter values once and takes the
 * fresh state as both clean and already seen by the host. Name, tail, MIDI, one program and bus
 * layouts are fixed answers.
 */
#include "TarnwickProcessor.h"

#include "editor/TarnwickEditor.h"

#include "Parameters.h"

TarnwickProcessor::TarnwickProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    // The lock was taken before the parameter state was built, since it is declared ahead of it;
    // the state is now whole, so the message thread may run again.
    messageThreadHeldOff.reset();

    for (auto& slot : curveSlots)
        for (auto& curve : slot)
            for (auto& value : curve)
                value.store (0.0f);

    for (int slot = 0; slot < CurveModel::numSlots; ++slot)
        for (int curve = 0; curve < CurveModel::numCurves; ++curve)
            for (int band = 0; band < CurveModel::numBands; ++band)
                curveSlots[slot][curve][band].store (defaultCurveValue (curve, band, slot));

    for (auto& state : bandState)
        state.store (CurveModel::bandOn);

    for (auto& level : levelHistory)
        level.store (0.0f);

    namespace P = ParameterIds;
    // These pointers stay valid as long as the parameter state lives, which lasts as long as the
    // processor does.
    filterParam = parameters.getRawParameterValue (P::filter);
    scaleParam = parameters.getRawParameterValue (P::scale);
    warpParam = parameters.getRawParameterValue (P::warp);
    tonalParam = parameters.getRawParameterValue (P::tonal);
    releaseParam = parameters.getRawParameterValue (P::release);
    feedbackParam = parameters.getRawParameterValue (P::feedback);
    smoothingParam = parameters.getRawParameterValue (P::smoothing);
    inKeyParam = parameters.getRawParameterValue (P::inKey);
    morphParam = parameters.getRawParameterValue (P::morph);
    processingParam = parameters.getRawParameterValue (P::processing);
    hpParam = parameters.getRawParameterValue (P::hp);
    mixParam = parameters.getRawParameterValue (P::mix);
    outputParam = parameters.getRawParameterValue (P::output);
    pingPongParam = parameters.getRawParameterValue (P::pingPong);
    widthParam = parameters.getRawParameterValue (P::width);

    // Must follow the curve and band setup, so that the reference and the host-known state both
    // hold the defaults, and reportStateChange stays quiet until something beyond the parameters
    // changes.
    markClean();
    hostKnownState = stateBeyondParameters (referenceSnapshot);
}

//==============================================================================
float TarnwickProcessor::defaultCurveValue (int curve, int band, int slot)
{
    if (curve == CurveModel::panCurve)
        return 0.5f;

    // Kept in single precision and in this order so that the stored defaults are bit-exact.
    const float x = (float) band / 15.0f * 0.5f;
    // Worked: band 0 gives x 0 and a 0.1, so slot 0 yields 0.1 and slot 7 yields 0.6. Band 15
    // gives x 0.5 and a 0.6, so slot 0 yields 0.6 and slot 7 yields 0.1. The slots in between are
    // interpolated linearly.
    const float a = x + 0.1f;
    return ((0.6f - x) - a) * (float) slot / 7.0f + a;
}

//==============================================================================
const juce::String TarnwickProcessor::getName() const { return "Tarnwick"; }

void TarnwickProcessor::releaseResources() {}

double TarnwickProcessor::getTailLengthSeconds() const { return 10.0; }

bool TarnwickProcessor::acceptsMidi() const { return false; }
bool TarnwickProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* TarnwickProcessor::createEditor()
{
    return new TarnwickEditor (*this);
}

bool TarnwickProcessor::hasEditor() const { return true; }

int TarnwickProcessor::getNumPrograms() { return 1; }
int TarnwickProcessor::getCurrentProgram() { return 0; }
void TarnwickProcessor::setCurrentProgram (int) {}

// The VST3 client shows hosts a one-entry program list, and validators reject an unnamed program.
const juce::String TarnwickProcessor::getProgramName (int) { return "Default"; }

void TarnwickProcessor::changeProgramName (int, const juce::String&) {}

bool TarnwickProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    // Only mono or stereo are accepted, and the input must match the output, so a mono in with a
    // stereo out is refused.
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarnwickProcessor();
}
