#include "TarnwickProcessor.h"

#include "Parameters.h"

void TarnwickProcessor::randomise (juce::Random& random, float curveStep, bool keepMix)
{
    // Every value comes from this one generator in a fixed order: the same seed always gives the
    // same setting, so the order of the draws below must not change.
    auto draw = [&random]
    { return juce::jmin (random.nextFloat(), 0.9999999f); };
    auto inRange = [&draw] (float low, float high)
    { return (high - low) * draw() + low; };
    auto onOff = [] (bool on)
    { return on ? 1.0f : 0.0f; };

    auto set = [this] (const char* id, float plainValue)
    {
        auto* parameter = parameters.getParameter (id);
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    };

    namespace P = ParameterIds;

    const bool tonal = draw() < 0.3f;
    set (P::scale, inRange (20.0f, 100.0f));
    set (P::feedback, inRange (20.0f, 85.0f));
    set (P::smoothing, inRange (0.0f, 300.0f));
    set (P::morph, inRange (0.0f, 100.0f));
    set (P::hp, inRange (10.0f, 150.0f));

    // The mix draw is made even when the mix is kept, so that a lock changes nothing else.
    const auto mix = inRange (25.0f, 60.0f);
    if (! keepMix)
        set (P::mix, mix);

    set (P::warp, onOff (draw() < 0.2f));
    set (P::tonal, onOff (tonal));
    set (P::release, onOff (tonal && random.nextBool()));
    set (P::inKey, 1.0f);
    set (P::processing, onOff (random.nextBool()));

    for (auto& slot : curveSlots)
    {
        auto walk = draw();

        for (int band = 0; band < CurveModel::numBands; ++band)
        {
            const auto x = 2.0f * curveStep * draw() - curveStep + walk;
            walk = juce::jlimit (0.0f, 1.0f, x);

            // The walk goes on from the exact value; only the stored point is taken to 0.001.
            slot[CurveModel::delayCurve][band].store (std::round (walk * 1000.0f) / 1000.0f);
            slot[CurveModel::panCurve][band].store (draw() * 0.6f + 0.2f);
        }
    }

    for (auto& state : bandState)
        state.store (CurveModel::bandOn);

    set (P::pingPong, onOff (draw() < 0.3f));
    set (P::width, inRange (50.0f, 150.0f));
}

void TarnwickProcessor::randomiseWithNewSeed()
{
    juce::Random random;
    randomise (random, 0.2f, mixLocked.load());
}
