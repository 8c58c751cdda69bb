#pragma once

#include "processor/TarnwickProcessor.h"

/** Helpers shared by the state and undo tests. */
namespace StateHelpers
{
    /** Sets a parameter to a plain value, as the host or a control would. */
    inline void setPlain (TarnwickProcessor& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    inline float plain (TarnwickProcessor& processor, const char* id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    inline juce::MemoryBlock saveState (TarnwickProcessor& processor)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    inline void restoreState (TarnwickProcessor& processor, const juce::MemoryBlock& blob)
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    /** The XML text of a blob: what lies between the 8-byte header and the closing zero. */
    inline juce::String textOf (const juce::MemoryBlock& blob)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    }

    /** A blob in the host-state wrapper around any bytes: magic, length, bytes, closing zero. */
    inline juce::MemoryBlock blobOfBytes (const std::string& bytes)
    {
        juce::MemoryBlock blob;

        {
            juce::MemoryOutputStream out (blob, false);
            out.writeInt (0x21324356);
            out.writeInt ((int) bytes.size());
            out.write (bytes.data(), bytes.size());
            out.writeByte (0);
        }

        return blob;
    }

    /** A blob in the host-state wrapper around any text. */
    inline juce::MemoryBlock blobOf (const juce::String& text)
    {
        return blobOfBytes (text.toStdString());
    }

    /** A "PARAMS" tree from XML text written in a test. */
    inline juce::ValueTree treeOf (const juce::String& xml)
    {
        return juce::ValueTree::fromXml (xml);
    }

    /** Everything an instance keeps: exactly one curve float per point, the saved blob (parameters,
        preset name, band states, mix lock, editor width) and the modified marker. */
    struct Snapshot
    {
        explicit Snapshot (TarnwickProcessor& processor)
            : blob (saveState (processor))
            , modified (processor.isModified())
        {
            for (auto& slot : processor.curveSlots)
                for (auto& curve : slot)
                    for (auto& value : curve)
                        curves.push_back (value.load());
        }

        bool operator== (const Snapshot& other) const
        {
            return blob == other.blob && curves == other.curves && modified == other.modified;
        }

        juce::MemoryBlock blob;
        std::vector<float> curves;
        bool modified;
    };
} // namespace StateHelpers
