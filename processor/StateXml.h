#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reading XML that comes from outside the plug-in: the state in a host's project, preset files.

    JUCE's XML reader recurses once per nesting level and expands a document type's entities
    without bound, so a hostile document can exhaust the stack; it also reads bytes past the end
    of a text cut inside a multi-byte character, keeps attributes given twice, which the tree then
    holds twice while a save writes only one of them, and loops forever on text that follows a
    processing instruction inside an element. Text is therefore checked before JUCE sees it, and
    refused unless it is well-formed XML in well-formed UTF-8 without a document type and without processing
    instructions inside elements, nested no deeper than maxDepth and no larger than maxTextBytes.
*/
namespace StateXml
{
    /** Far deeper than the two levels of a saved state, far shallower than what exhausts a thread's
        stack in JUCE's recursive XML and tree code. */
    inline constexpr int maxDepth = 64;

    /** Some 25 times a saved state. JUCE's cost grows with the square of the text for escapes in
        one attribute (reading) and for attributes of one element (writing), so this bounds the time
        that a hostile state can take to well under a second. */
    inline constexpr int maxTextBytes = 1 << 16;

    /** The document element of a blob in the wrapper that juce::AudioProcessor::copyXmlToBinary
        writes, framed as juce::AudioProcessor::getXmlFromBinary reads it, or nullptr. */
    std::unique_ptr<juce::XmlElement> parseBlob (const void* data, int sizeInBytes);

    /** The document element of a UTF-8 file, or nullptr. A longer file than maxTextBytes is
        refused without being read whole. */
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);
} // namespace StateXml
