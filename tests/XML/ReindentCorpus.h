// ReindentCorpus.h - a reproducible corpus of markup for re-indenting: documents built from random
// pieces (references, comments, CDATA, instructions, long tags and texts) and broken copies of them.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace XMLTest {

// All pieces come from one random engine, and each draw moves it on. Adding an entry to a list, or
// adding, dropping or moving a draw, therefore changes the rest of the corpus, and any digests
// recorded from it no longer match.
class ReindentCorpus {
public:
    // `count` documents from `seed`; every fourth one is broken (cut short, a character put in,
    // an attribute repeated) so that most of them no longer parse or are refused.
    static std::vector<std::string> Make(std::uint32_t seed, int count)
    {
        ReindentCorpus corpus(seed);
        std::vector<std::string> documents;
        for (int i = 0; i < count; ++i) {
            std::string document = corpus.Document();
            // Indexes 3, 7, 11 and so on are broken, so 600 documents contain 150 broken ones.
            // Breaking draws from the same engine and so shifts the documents that follow.
            if (i % 4 == 3) {
                corpus.Break(document);
            }
            documents.push_back(document);
        }
        return documents;
    }

    // Copies of `document` cut short at `count` places spread over it.
    static std::vector<std::string> Truncations(const std::string& document, int count)
    {
        std::vector<std::string> cut;
        for (int i = 1; i <= count; ++i) {
            // Dividing by count + 1 keeps the full document out: 100 characters and four cuts give
            // lengths 20, 40, 60 and 80. Multiplying first avoids losing the fraction. A document
            // shorter than count + 1 characters gives empty or repeated cuts.
            cut.push_back(document.substr(0, document.size() * static_cast<std::size_t>(i) / static_cast<std::size_t>(count + 1)));
        }
        return cut;
    }

private:
    explicit ReindentCorpus(std::uint32_t seed) : m_random(seed) {}

    // Raw engine output only: the distributions of the standard library differ between libraries.
    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(m_random()) % bound; }
    // The list's length comes from its type, so the bound follows when entries are added and
    // cannot be zero, which Below needs for its remainder.
    template <std::size_t N> const char* Pick(const char* const (&choices)[N]) { return choices[Below(N)]; }

    std::string Document()
    {
        static const char* const kProlog[] = {"",
                                              "<?xml version=\"1.0\"?>",
                                              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n",
                                              "<?xml version='1.1' standalone='no' ?><!-- first -->",
                                              "<!DOCTYPE root>\n",
                                              "<!DOCTYPE root [<!ENTITY custom 'x'>]>",
                                              "<?pi before?>\n  "};
        // The empty string is listed twice to double its chance, to two in five.
        static const char* const kMisc[] = {"", "", "\n", "<!-- after -->", "<?pi after?>\n"};
        return Pick(kProlog) + Element(0) + Pick(kMisc);
    }

    std::string Element(int depth)
    {
        static const char* const kNames[] = {"a", "item", "ns:x", "section", "e_1",
                                             "a-rather-long-element-name-that-takes-up-most-of-a-line"};
        const std::string name = Pick(kNames);
        std::string element = "<" + name;
        // Zero to three attributes are drawn independently, so the same one can occur twice in a
        // tag even before any breaking.
        for (std::size_t n = Below(4); n != 0; --n) {
            element += Attribute();
        }
        element += Below(3) == 0 ? "\n " : "";
        // Depth 5 forces an empty element, which ends the recursion after six levels. Above that,
        // one element in six is empty.
        if (depth == 5 || Below(6) == 0) {
            return element + "/>";
        }
        element += ">";
        // Up to five pieces at the two outer levels and three below, a third of them elements,
        // average less than one child per element, so documents stay small.
        for (std::size_t n = Below(depth < 2 ? 6 : 4); n != 0; --n) {
            element += Below(3) == 0 ? Element(depth + 1) : Item();
        }
        // Now and then an end tag with another name, which the grammar accepts.
        return element + "</" + (Below(40) == 0 ? std::string("other") : name) + (Below(5) == 0 ? " >" : ">");
    }

    std::string Attribute()
    {
        // Each entry starts with a blank because it is appended directly to the element name or to
        // the attribute before it.
        static const char* const kAttributes[] = {
            " id=\"1\"", " name='it&apos;s &#65;'", " v=\"a&amp;b\"", " q=\"&quot;&lt;&gt;\"",
            " d=\"&#x10FFFF;\"", " s = \"spaced\"", " t=\"tab\there\"", " u=\"caf\xc3\xa9\"",
            " long=\"a value long enough to push the attributes of its tag past the right margin\"",
            " n=\"line\nend\""};
        // Rare: what makes re-indenting refuse the markup.
        static const char* const kRefused[] = {" e=\"&custom;\"", " c=\"&#1;\"", " x=\"\x02\""};
        return Below(60) == 0 ? Pick(kRefused) : Pick(kAttributes);
    }

    std::string Item()
    {
        // Pieces are appended with nothing between them, so neighbouring texts join into one run
        // when parsed.
        static const char* const kItems[] = {"x &lt; y &amp;&amp; y &gt; z",
                                             "  spaced text  \n  on two lines  ",
                                             "&#65;&#x42;",
                                             "a]]b",
                                             "crlf\r\nline",
                                             "tab\tand \xc3\xa9",
                                             "a text that is long enough on its own to pass the right margin of the pretty layout",
                                             "<!-- comment -->",
                                             "<!--a-b-->",
                                             "<!---->",
                                             "<!-- two\n lines -->",
                                             "<![CDATA[ <x> & y ]]>",
                                             "<![CDATA[a CDATA section long enough to be laid out as a block of its own]]>",
                                             "<![CDATA[line\nend]]>",
                                             "<![CDATA[]]>",
                                             "<?pi data?>",
                                             "<?pi\nmulti\nline?>",
                                             "<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>",
                                             "<?xml version=\"1.0\"?>",
                                             "\n   \n",
                                             "raw > and 'quoted' \"text\"",
                                             "&#65; then 'a quote'",
                                             "a &amp; b > c"};
        // Rare: what makes re-indenting refuse the markup, or the grammar fail.
        static const char* const kRefused[] = {"&custom; reference", "&#0;", "a]]>b", "control \x01 byte"};
        // The chance applies to each item, so larger documents are hit more often: with 20 items,
        // about 29 in 100 contain at least one refused piece.
        return Below(60) == 0 ? Pick(kRefused) : Pick(kItems);
    }

    void Break(std::string& document)
    {
        // The position may equal the document's size, which both erase and insert accept. Cutting
        // there changes nothing, while position 0 leaves an empty document.
        const std::size_t at = Below(document.size() + 1);
        switch (Below(3)) {
        case 0:
            document.erase(at);
            break;
        case 1:
            // The literal holds seven characters, so the index never reaches its terminating null.
            document.insert(at, 1, "<&>\"'/="[Below(7)]);
            break;
        default: {
            // The search finds the first tag whose name begins with a. Without one, the inner find
            // returns npos, the outer search fails as well and the document stays unbroken.
            const std::size_t tagEnd = document.find('>', document.find("<a"));
            if (tagEnd != std::string::npos) {
                // For an empty element, the insertion goes before the slash, so `<a/>` becomes `<a
                // k="1" k="2"/>` and the repeated name is its only new fault.
                document.insert(tagEnd - (document[tagEnd - 1] == '/' ? 1 : 0), " k=\"1\" k=\"2\"");
            }
        }
        }
    }

    // The standard fixes this engine's sequence for a given seed, which a library's default engine
    // would not guarantee.
    std::mt19937 m_random;
};

} // namespace XMLTest
