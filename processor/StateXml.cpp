#include "StateXml.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace StateXml
{
    namespace
    {
        // The value that juce::AudioProcessor::copyXmlToBinary writes first: "VC2!" in little-endian order.
        constexpr juce::uint32 blobMagic = 0x21324356;

        // The characters that JUCE's reader takes into element and attribute names; the check must cut
        // names exactly where JUCE does, or it would see a different structure than JUCE builds.
        bool isNameChar (juce::juce_wchar c)
        {
            if (c < 128)
                return juce::CharacterFunctions::isLetterOrDigit ((char) c) || c == '_' || c == '-' || c == ':' || c == '.';

            return c >= 160 && juce::CharacterFunctions::isLetterOrDigit (c);
        }

        bool isSpace (juce::juce_wchar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        // Well-formed UTF-8 as Unicode defines it. JUCE's own check passes overlong forms, surrogates and
        // code points above U+10FFFF, which its decoder reads as other characters than the bytes say;
        // such a state would be written back as different text, and differently again at every save.
        bool isWellFormedUtf8 (const unsigned char* bytes, size_t numBytes)
        {
            for (size_t i = 0; i < numBytes;)
            {
                const auto lead = bytes[i];

                if (lead < 0x80)
                {
                    ++i;
                    continue;
                }

                // The range of the second byte is narrower after the leads that could start an
                // overlong form (0xe0, 0xf0), a surrogate (0xed) or a code point past U+10FFFF (0xf4).
                size_t length = 0;
                unsigned char low = 0x80, high = 0xbf;

                if (lead >= 0xc2 && lead <= 0xdf)
                    length = 2;
                else if (lead >= 0xe0 && lead <= 0xef)
                    length = 3;
                else if (lead >= 0xf0 && lead <= 0xf4)
                    length = 4;
                else
                    return false;

                if (lead == 0xe0)
                    low = 0xa0;
                else if (lead == 0xed)
                    high = 0x9f;
                else if (lead == 0xf0)
                    low = 0x90;
                else if (lead == 0xf4)
                    high = 0x8f;

                if (numBytes - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
                    return false;

                for (size_t k = 2; k < length; ++k)
                    if ((bytes[i + k] & 0xc0) != 0x80)
                        return false;

                i += length;
            }

            return true;
        }

        /** Walks a text as an XML reader would, without recursion and without building anything. */
        class Checker
        {
        public:
            explicit Checker (juce::String::CharPointerType text)
                : p (text)
            {
            }

            bool isWellFormed()
            {
                if (! skipProlog())
                    return false;

                std::vector<juce::String> open; // elements whose end tag is still due, outermost first

                for (;;)
                {
                    if ((int) open.size() >= maxDepth)
                        return false;

                    advance(); // the '<' of a start tag
                    const auto name = readName();

                    if (! juce::XmlElement::isValidXmlName (name) || ! readAttributes())
                        return false;

                    if (*p == '>')
                    {
                        advance();
                        open.push_back (name);
                    }
                    else
                    {
                        skip (2); // "/>"
                    }

                    if (! readContent (open))
                        return false;

                    if (open.empty())
                        return true; // what follows the root element is never read
                }
            }

        private:
            juce::String::CharPointerType p;
            std::vector<juce::String> attributeNames;

            // Never called on the terminating zero, past which the text pointer must not move.
            void advance() { p.getAndAdvance(); }

            void skip (int numChars)
            {
                while (--numChars >= 0)
                    advance();
            }

            bool startsWith (const char* ascii) const
            {
                return p.compareUpTo (juce::CharPointer_ASCII (ascii), (int) std::strlen (ascii)) == 0;
            }

            bool skipPast (const char* terminator)
            {
                while (! startsWith (terminator))
                {
                    if (*p == 0)
                        return false;

                    advance();
                }

                skip ((int) std::strlen (terminator));
                return true;
            }

            bool skipSpaces()
            {
                const auto start = p;

                while (isSpace (*p))
                    advance();

                return p != start;
            }

            juce::String readName()
            {
                const auto start = p;

                while (isNameChar (*p))
                    advance();

                return { start, p };
            }

            // Whitespace, comments and processing instructions (the declaration among them) before the
            // root element. A document type is refused: JUCE expands its entities recursively.
            bool skipProlog()
            {
                for (;;)
                {
                    skipSpaces();

                    if (startsWith ("<!--"))
                    {
                        if (! (skipPast ("<!--") && skipPast ("-->")))
                            return false;
                    }
                    else if (startsWith ("<?"))
                    {
                        if (! (skipPast ("<?") && skipPast ("?>")))
                            return false;
                    }
                    else
                    {
                        return *p == '<';
                    }
                }
            }

            // Leaves the text at the '>' or "/>" that ends the start tag.
            bool readAttributes()
            {
                attributeNames.clear();

                for (;;)
                {
                    const auto spaced = skipSpaces();

                    if (*p == '>' || startsWith ("/>"))
                        break;

                    if (! spaced)
                        return false;

                    const auto name = readName();

                    // JUCE reads names more loosely than it builds them: one it would assert on is refused.
                    if (! juce::XmlElement::isValidXmlName (name))
                        return false;

                    skipSpaces();

                    if (*p != '=')
                        return false;

                    advance();
                    skipSpaces();

                    if (! readQuoted())
                        return false;

                    // The tree reader stores "base64:name" as "name", so the two count as one name.
                    attributeNames.push_back (name.startsWith ("base64:") ? name.substring (7) : name);
                }

                // A name given twice would be held twice in the tree but written out only once.
                std::sort (attributeNames.begin(), attributeNames.end());
                return std::adjacent_find (attributeNames.begin(), attributeNames.end()) == attributeNames.end();
            }

            bool readQuoted()
            {
                const auto quote = *p;

                if (quote != '"' && quote != '\'')
                    return false;

                advance();

                for (;;)
                {
                    const auto c = *p;

                    if (c == quote)
                    {
                        advance();
                        return true;
                    }

                    if (c == 0 || c == '<')
                        return false;

                    if (c == '&')
                    {
                        if (! readReference())
                            return false;
                    }
                    else
                    {
                        advance();
                    }
                }
            }

            // The five predefined entities and character references to Unicode characters; anything
            // else JUCE would insert as raw text, and parse as markup where it starts with '<'.
            bool readReference()
            {
                advance(); // '&'

                if (*p != '#')
                {
                    for (auto* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                        if (startsWith (entity))
                            return skipPast (entity);

                    return false;
                }

                advance();
                const auto hex = *p == 'x';

                if (hex)
                    advance();

                juce::int64 code = 0;
                int numDigits = 0;

                for (;; advance())
                {
                    const auto c = *p;
                    const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (c)
                                           : (c >= '0' && c <= '9' ? (int) (c - '0') : -1);

                    if (digit < 0)
                        break;

                    // JUCE reads at most 8 hexadecimal or 12 decimal digits.
                    if (++numDigits > (hex ? 8 : 12))
                        return false;

                    code = code * (hex ? 16 : 10) + digit;
                }

                if (numDigits == 0 || code == 0 || code > 0x10ffff || *p != ';')
                    return false;

                advance();
                return true;
            }

            // Text, references, comments, character data and end tags, up to the next start tag or the
            // end of the root element. A processing instruction in an element is refused: JUCE's reader
            // loops forever on one that text follows, and no saved state or preset holds one.
            bool readContent (std::vector<juce::String>& open)
            {
                while (! open.empty())
                {
                    const auto c = *p;

                    if (c == 0)
                        return false;

                    if (c == '&')
                    {
                        if (! readReference())
                            return false;
                    }
                    else if (c != '<')
                    {
                        advance();
                    }
                    else if (startsWith ("<!--"))
                    {
                        if (! (skipPast ("<!--") && skipPast ("-->")))
                            return false;
                    }
                    else if (startsWith ("<![CDATA["))
                    {
                        if (! (skipPast ("<![CDATA[") && skipPast ("]]>")))
                            return false;
                    }
                    else if (startsWith ("<?"))
                    {
                        return false;
                    }
                    else if (startsWith ("</"))
                    {
                        skip (2);

                        if (readName() != open.back())
                            return false;

                        skipSpaces();

                        if (*p != '>')
                            return false;

                        advance();
                        open.pop_back();
                    }
                    else
                    {
                        return true;
                    }
                }

                return true;
            }
        };

        /** Removes the text between elements, which a state never holds and a juce::ValueTree has no
            place for (its reader asserts on it). The checker has bounded the depth.
        */
        void dropText (juce::XmlElement& element)
        {
            element.deleteAllTextElements();

            for (auto* child : element.getChildIterator())
                dropText (*child);
        }

        std::unique_ptr<juce::XmlElement> parseUtf8 (const char* utf8, size_t numBytes)
        {
            // The text ends at its first zero byte, as a juce::String made from it would.
            const auto textBytes = strnlen (utf8, std::min (numBytes, (size_t) maxTextBytes + 1));

            if (textBytes == 0 || textBytes > (size_t) maxTextBytes || ! isWellFormedUtf8 (reinterpret_cast<const unsigned char*> (utf8), textBytes))
                return {};

            const auto text = juce::String::fromUTF8 (utf8, (int) textBytes);

            if (! Checker (text.getCharPointer()).isWellFormed())
                return {};

            auto xml = juce::parseXML (text);

            if (xml != nullptr)
                dropText (*xml);

            return xml;
        }
    } // namespace

    std::unique_ptr<juce::XmlElement> parseBlob (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return {};

        const auto* bytes = static_cast<const char*> (data);

        if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic)
            return {};

        // A length whose top bit is set reads as negative and marks the blob unreadable.
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        if (length <= 0)
            return {};

        return parseUtf8 (bytes + 8, (size_t) std::min (sizeInBytes - 8, length));
    }

    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
    {
        juce::FileInputStream in (file);
        juce::MemoryBlock bytes;

        // One byte more than is allowed, so that a longer file shows as too long.
        if (! in.openedOk() || in.readIntoMemoryBlock (bytes, maxTextBytes + 1) == 0)
            return {};

        const auto* text = static_cast<const char*> (bytes.getData());
        auto size = bytes.getSize();

        // Text editors may start a file with a byte-order mark, which JUCE's own file reader skips.
        if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
        {
            text += 3;
            size -= 3;
        }

        return parseUtf8 (text, size);
    }
} // namespace StateXml
