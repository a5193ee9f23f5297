/*
 * Parses a complete message held in memory into a tree of XmlElement by recursive descent.
 * ParseXml makes one Reader for each call; its methods share a single position, pos_, which moves
 * forward through the text as they accept it. The first method to refuse something records the
 * message through Fail and returns false, and its callers pass that false up unchanged. Limits are
 * checked during reading, so an oversized message is refused before the rest of it is stored.
 */
#include "shell/calibration/xml_reader.h"

#include <array>
#include <cstdio>

namespace calibration {

const std::string* XmlElement::Attribute(std::string_view attributeName) const {
    for (const XmlAttribute& a : attributes)
        if (a.name == attributeName) return &a.value;
    return nullptr;
}

// The limit counts input bytes, not output: one escaped byte grows to four characters, so 48 bytes
// can give 192 characters plus the dots.
std::string EscapeForLine(std::string_view text, std::size_t maxLength) {
    std::string out;
    const bool cut = text.size() > maxLength;
    for (unsigned char c : text.substr(0, maxLength)) {
        // The backslash is escaped too, so a \x0A in the result can only stand for a newline byte,
        // not for those four characters in the input.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            // Backslash, x, two digits and the terminating null make five.
            std::array<char, 5> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02X", unsigned(c));
            out += hex.data();
        }
    }
    if (cut) out += "...";
    return out;
}

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}
// Names are limited to these ASCII characters, which is why error messages can quote them without
// EscapeForLine.
bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

class Reader {
  public:
    // Both the text and the limits are referred to, not copied, and must outlive the Reader.
    Reader(std::string_view text, const XmlLimits& limits) : text_(text), limits_(limits) {}

    bool Document(XmlElement& root) {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;  // a byte-order mark
        SkipSpace();
        // The space is required so that a longer target such as "<?xml-stylesheet" isn't taken for
        // the declaration; Misc then refuses it as a processing instruction.
        if (Ahead("<?xml") && pos_ + 5 < text_.size() && IsSpace(text_[pos_ + 5])) {
            if (!Declaration()) return false;
        }
        if (!Misc()) return false;
        if (!Ahead("<")) return Fail("no root element");
        if (!Element(root, 1)) return false;
        if (!Misc()) return false;
        if (pos_ != text_.size()) return Fail("content after the root element");
        return true;
    }

    const std::string& Error() const { return error_; }

  private:
    // Returns false so that callers can write `return Fail(...)`. The byte given is where reading
    // stands, which for a name that is too long is just after the name.
    bool Fail(std::string_view what) {
        error_ = "malformed XML at byte " + std::to_string(pos_) + ": " + std::string(what);
        return false;
    }
    // Near the end substr gives a shorter piece, which can't equal `s`, so no separate length
    // check is needed. pos_ must not pass the end of the text, or substr would throw.
    bool Ahead(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }
    bool AtEnd() const { return pos_ >= text_.size(); }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(text_[pos_])) ++pos_;
    }

    // Whitespace and comments, between and around elements.
    bool Misc() {
        // Stops at an element's '<', at "</", at text or at the end, and leaves the caller to
        // decide which of these is allowed there.
        for (;;) {
            SkipSpace();
            if (Ahead("<!--")) {
                // The search starts after the opening four bytes, so the dashes of "<!-->" can't
                // serve as both the start and the end.
                const std::size_t end = text_.find("-->", pos_ + 4);
                if (end == std::string_view::npos) return Fail("unterminated comment");
                pos_ = end + 3;
            } else if (Ahead("<!")) {
                return Fail("a DTD or CDATA section is not accepted");
            } else if (Ahead("<?")) {
                return Fail("a processing instruction is not accepted");
            } else {
                return true;
            }
        }
    }

    bool Name(std::string& name) {
        if (AtEnd() || !IsNameStart(text_[pos_])) return Fail("a name was expected");
        const std::size_t start = pos_;
        while (!AtEnd() && IsNameChar(text_[pos_])) ++pos_;
        if (pos_ - start > limits_.maxNameLength) return Fail("a name is too long");
        name.assign(text_.substr(start, pos_ - start));
        return true;
    }

    bool Value(std::string& value) {
        if (AtEnd() || (text_[pos_] != '"' && text_[pos_] != '\''))
            return Fail("a quoted value was expected");
        const char quote = text_[pos_++];
        const std::size_t start = pos_;
        value.clear();
        for (;;) {
            if (AtEnd()) return Fail("unterminated value");
            // Counts bytes as written, so "&amp;" uses five of the limit though it yields one
            // character. With a limit of 64, a closing quote right after 64 bytes is still
            // accepted.
            if (pos_ - start > limits_.maxValueLength) return Fail("a value is too long");
            const char c = text_[pos_];
            if (c == quote) break;
            if (c == '<') return Fail("'<' in a value");
            // The cast matters where char is signed: bytes of UTF-8 sequences would otherwise be
            // negative and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20 && !IsSpace(c))
                return Fail("a control character in a value");
            if (c == '&') {
                // Entity moves pos_ past the reference itself, hence the `continue` around the
                // ++pos_ below.
                if (!Entity(value)) return false;
                continue;
            }
            value += IsSpace(c) ? ' ' : c;  // attribute-value normalisation
            ++pos_;
        }
        ++pos_;
        return true;
    }

    bool Entity(std::string& out) {
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto& [entity, c] : kEntities) {
            if (Ahead(entity)) {
                // The replacement isn't read again: "&amp;lt;" becomes the text "&lt;", not '<'.
                out += c;
                pos_ += entity.size();
                return true;
            }
        }
        return Fail("only the entities &lt; &gt; &amp; &quot; &apos; are accepted");
    }

    bool Attributes(XmlElement& e) {
        for (;;) {
            // Remembered to tell whether SkipSpace moved: in `a="1"b="2"` it doesn't, and b is
            // refused.
            const std::size_t before = pos_;
            SkipSpace();
            // Anything that can't start a name ends the list without an error; the caller checks
            // that it is the right closing mark.
            if (AtEnd() || !IsNameStart(text_[pos_])) return true;
            if (pos_ == before) return Fail("attributes must be separated by space");
            if (int(e.attributes.size()) >= limits_.maxAttributes)
                return Fail("too many attributes on <" + e.name + ">");
            XmlAttribute a;
            if (!Name(a.name)) return false;
            SkipSpace();
            if (!Ahead("=")) return Fail("'=' was expected after " + a.name);
            ++pos_;
            SkipSpace();
            if (!Value(a.value)) return false;
            if (e.Attribute(a.name)) return Fail("attribute " + a.name + " given twice");
            e.attributes.push_back(std::move(a));
        }
    }

    bool Declaration() {
        pos_ += 5;  // "<?xml"
        // A throwaway element, so that the declaration's items get the same limits and duplicate
        // check as attributes.
        XmlElement decl;
        decl.name = "?xml";
        if (!Attributes(decl)) return false;
        SkipSpace();
        if (!Ahead("?>")) return Fail("the XML declaration is not closed");
        pos_ += 2;
        for (const XmlAttribute& a : decl.attributes) {
            if (a.name == "version") {
                if (a.value != "1.0" && a.value != "1.1") return Fail("unknown XML version");
            } else if (a.name == "encoding") {
                std::string lower;
                // Only A to Z are lowered, independent of the locale: "UTF-8" compares as "utf-8".
                for (char c : a.value) lower += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
                if (lower != "utf-8" && lower != "utf8" && lower != "us-ascii")
                    return Fail("encoding \"" + EscapeForLine(a.value) + "\" is not UTF-8");
            } else if (a.name != "standalone") {
                return Fail("unknown item " + a.name + " in the XML declaration");
            }
        }
        return true;
    }

    bool Element(XmlElement& e, int depth) {
        // This also bounds the recursion, and with it the stack a nested message can use.
        if (depth > limits_.maxDepth) return Fail("elements nested too deeply");
        // Counted over the whole document, not per parent; with a limit of 2048 the 2049th element
        // is refused.
        if (++elements_ > limits_.maxElements) return Fail("too many elements");
        ++pos_;  // '<'
        if (!Name(e.name)) return false;
        if (!Attributes(e)) return false;
        SkipSpace();
        if (AtEnd()) return Fail("the message ends inside <" + e.name + ">");
        if (Ahead("/>")) {
            pos_ += 2;
            return true;
        }
        if (!Ahead(">")) return Fail("'>' was expected in <" + e.name + ">");
        ++pos_;
        for (;;) {
            if (!Misc()) return false;
            if (AtEnd()) return Fail("<" + e.name + "> is not closed");
            // Must come before the test for "<", which a closing tag would also pass.
            if (Ahead("</")) break;
            if (!Ahead("<")) return Fail("text between elements");
            // Joined to its parent only once it is complete, so a failed child is dropped.
            XmlElement child;
            if (!Element(child, depth + 1)) return false;
            e.children.push_back(std::move(child));
        }
        pos_ += 2;
        std::string closing;
        if (!Name(closing)) return false;
        if (closing != e.name) return Fail("</" + closing + "> closes <" + e.name + ">");
        SkipSpace();
        if (!Ahead(">")) return Fail("'>' was expected in </" + e.name + ">");
        ++pos_;
        return true;
    }

    std::string_view text_;
    const XmlLimits& limits_;
    std::size_t pos_ = 0;
    int elements_ = 0;
    std::string error_;
};

}  // namespace

bool ParseXml(std::string_view text, XmlElement& root, std::string& error,
              const XmlLimits& limits) {
    Reader reader(text, limits);
    // Clears what an earlier parse left. After a failure root may hold part of the tree, so use it
    // only when the result is true.
    root = XmlElement{};
    if (reader.Document(root)) return true;
    error = reader.Error();
    return false;
}

}  // namespace calibration
