/*
 * Reads a calibration message into a PatchSet, with strict checks and exact decimals. ParseXml
 * builds the element tree, then Interpreter picks the dialect, checks the structure and converts
 * the values; the first thing wrong stops the work and sets the error line. The PatchSet is built
 * in a local and moved to the caller at the end, so a refused message leaves the previous set
 * alone. Decimal keeps fractions as digit strings, which lets the layout code round positions
 * without floating-point error.
 */
#include "shell/calibration/message.h"

#include <array>
#include <cmath>

#include "shell/calibration/xml_reader.h"

namespace calibration {

// [SECTION] Decimals ----------------------------------------------------------------------------

namespace {
// A value that reaches this loses its fraction too, in Parse and in operator+, so 2.5 and 7 both
// become 2 and compare equal.
constexpr std::uint32_t kWholeCap = 2;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Spaces only: a tab or a newline stays and then fails the callers' digit checks.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}
}  // namespace

std::uint64_t Decimal::FloorTimes(std::uint32_t m) const {
    // Long multiplication of the fraction's digits by m, from the last digit: what carries out of
    // the first is floor(fraction * m).
    std::uint64_t carry = 0;
    // 0.45 times 10, from the right: 5 * 10 / 10 carries 5, then (4 * 10 + 5) / 10 gives 4, the
    // floor of 4.5. Dropping the remainder at each step loses nothing, since a part below one
    // cannot lift a later floor. The carry stays below m, so it cannot overflow.
    for (auto it = fraction.rbegin(); it != fraction.rend(); ++it)
        carry = (std::uint64_t(*it - '0') * m + carry) / 10;
    return std::uint64_t(whole) * m + carry;
}

Decimal Decimal::operator+(const Decimal& other) const {
    Decimal sum;
    // The shorter fraction counts as padded with zeros. For 0.45 + 0.55, 5 + 5 leaves 0 and
    // carries 1, 4 + 5 + 1 does the same, both zeros are stripped and whole becomes 1.
    const std::size_t n = std::max(fraction.size(), other.fraction.size());
    sum.fraction.assign(n, '0');
    int carry = 0;
    for (std::size_t i = n; i-- > 0;) {
        const int a = i < fraction.size() ? fraction[i] - '0' : 0;
        const int b = i < other.fraction.size() ? other.fraction[i] - '0' : 0;
        const int d = a + b + carry;
        sum.fraction[i] = char('0' + d % 10);
        carry = d / 10;
    }
    while (!sum.fraction.empty() && sum.fraction.back() == '0') sum.fraction.pop_back();
    sum.whole = whole + other.whole + std::uint32_t(carry);
    // Stripping the zeros and capping restore the form Parse produces, which operator== relies on
    // because it compares the digits, not the value.
    if (sum.whole >= kWholeCap) sum = Decimal{kWholeCap, {}};
    return sum;
}

// Approximate, as binary fractions cannot hold most decimals exactly; Edge works from FloorTimes
// instead.
double Decimal::ToDouble() const {
    double v = 0, scale = 0.1;
    for (char c : fraction) {
        v += (c - '0') * scale;
        scale /= 10;
    }
    return whole + v;
}

std::string Decimal::ToString() const {
    std::string s = std::to_string(whole);
    if (!fraction.empty()) s += "." + fraction;
    return s;
}

bool Decimal::Parse(std::string_view text, Decimal& out, std::string& error) {
    const std::string_view s = Trim(text);
    // Refused before any digit is read, so -0 is an error as well.
    if (!s.empty() && s.front() == '-') {
        error = "is negative";
        return false;
    }
    std::size_t i = 0;
    Decimal d;
    bool digits = false;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        digits = true;
        // Once whole reaches the cap, digits are still consumed but no longer added, so a long
        // number cannot overflow: 1000 stops at 10 and is set to 2 below.
        if (d.whole < kWholeCap) d.whole = d.whole * 10 + std::uint32_t(s[i] - '0');
    }
    if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
        for (++i; i < s.size() && IsDigit(s[i]); ++i) {
            digits = true;
            d.fraction += s[i];
        }
    }
    // One digit on either side is enough: ".5" and "5." pass, a lone separator does not. Anything
    // left over, such as an exponent or the second separator of 1,234.5, leaves i short of the
    // end.
    if (!digits || i != s.size()) {
        error = "is not a finite decimal number";
        return false;
    }
    while (!d.fraction.empty() && d.fraction.back() == '0') d.fraction.pop_back();
    if (d.whole >= kWholeCap) d = Decimal{kWholeCap, {}};
    out = std::move(d);
    return true;
}

// [SECTION] The two dialects --------------------------------------------------------------------

namespace {

// Walks the element tree of one message. A failed check records its reason through Fail and
// returns false, so callers just pass the false on and must not overwrite the error.
class Interpreter {
  public:
    explicit Interpreter(std::string& error) : error_(error) {}

    bool Message(const XmlElement& root, PatchSet& out) {
        if (root.name != "calibration") return Fail("the root element is <" + root.name + ">");
        if (!NoAttributes(root)) return false;
        // A <shapes> child anywhere under the root decides the dialect; a <color> beside it is
        // then refused by Children as unknown, so the two dialects cannot be mixed.
        for (const XmlElement& c : root.children)
            if (c.name == "shapes") return Shapes(root, out);
        return Single(root, out);
    }

  private:
    bool Fail(std::string what) {
        error_ = std::move(what);
        return false;
    }

    bool NoAttributes(const XmlElement& e) {
        if (!e.attributes.empty())
            return Fail("unknown attribute " + e.attributes.front().name + " on <" + e.name + ">");
        return true;
    }
    bool NoChildren(const XmlElement& e) {
        if (!e.children.empty())
            return Fail("unknown element <" + e.children.front().name + "> in <" + e.name + ">");
        return true;
    }
    bool OnlyKnownAttributes(const XmlElement& e, std::initializer_list<std::string_view> known) {
        for (const XmlAttribute& a : e.attributes) {
            bool ok = false;
            for (std::string_view k : known) ok = ok || a.name == k;
            if (!ok) return Fail("unknown attribute " + a.name + " on <" + e.name + ">");
        }
        return true;
    }

    bool ColourOf(const XmlElement& e, Colour& out) {
        if (!NoChildren(e) || !OnlyKnownAttributes(e, {"red", "green", "blue", "bits"}))
            return false;
        Colour c;
        // Read before the channels because it sets their range: 10 bits allow 0 to 1023.
        std::uint32_t bits = 8;
        if (const std::string* b = e.Attribute("bits")) {
            if (!Integer(*b, bits) || bits < 1 || bits > 16)
                return Fail("<" + e.name + "> bits=\"" + EscapeForLine(*b) +
                            "\" is not a whole number from 1 to 16");
        }
        c.bits = std::uint8_t(bits);
        const std::uint32_t max = (1u << bits) - 1;
        const std::pair<const char*, std::uint16_t*> channels[] = {
            {"red", &c.red}, {"green", &c.green}, {"blue", &c.blue}};
        for (const auto& [name, field] : channels) {
            const std::string* v = e.Attribute(name);
            if (!v) return Fail("<" + e.name + "> has no " + name);
            std::uint32_t value = 0;
            if (!Integer(*v, value) || value > max)
                return Fail("<" + e.name + "> " + name + "=\"" + EscapeForLine(*v) +
                            "\" is outside 0.." + std::to_string(max) + " for " +
                            std::to_string(bits) + " bits");
            *field = std::uint16_t(value);
        }
        out = c;
        return true;
    }

    // Writes into `out` field by field, so a failure can leave it half filled; callers pass a
    // local Patch that they then drop.
    bool GeometryOf(const XmlElement& e, Geometry& out) {
        if (!NoChildren(e) || !OnlyKnownAttributes(e, {"x", "y", "cx", "cy"})) return false;
        const std::pair<const char*, Decimal*> fields[] = {
            {"x", &out.x}, {"y", &out.y}, {"cx", &out.cx}, {"cy", &out.cy}};
        for (const auto& [name, field] : fields) {
            const std::string* v = e.Attribute(name);
            if (!v) return Fail("<geometry> has no " + std::string(name));
            std::string why;
            if (!Decimal::Parse(*v, *field, why))
                return Fail("<geometry> " + std::string(name) + "=\"" + EscapeForLine(*v) + "\" " +
                            why);
        }
        return true;
    }

    // Each named child exactly once (or at most once when optional), nothing else.
    bool Children(const XmlElement& parent,
                  std::initializer_list<std::pair<std::string_view, const XmlElement**>> wanted,
                  std::string_view optional = {}) {
        // Cleared first because the callers' pointers start uninitialised, and null marks a child
        // as not yet seen.
        for (const auto& w : wanted) *w.second = nullptr;
        // The slots point into parent.children, so they hold only while the tree lives unchanged.
        for (const XmlElement& c : parent.children) {
            bool known = false;
            for (const auto& [name, slot] : wanted) {
                if (c.name != name) continue;
                if (*slot) return Fail("<" + c.name + "> given twice in <" + parent.name + ">");
                *slot = &c;
                known = true;
            }
            if (!known) return Fail("unknown element <" + c.name + "> in <" + parent.name + ">");
        }
        // An optional child that is absent leaves its slot null, which the caller must test before
        // use.
        for (const auto& [name, slot] : wanted)
            if (!*slot && name != optional)
                return Fail("<" + parent.name + "> has no <" + std::string(name) + ">");
        return true;
    }

    bool Single(const XmlElement& root, PatchSet& out) {
        const XmlElement *color, *background, *geometry;
        if (!Children(root,
                      {{"color", &color}, {"background", &background}, {"geometry", &geometry}},
                      "background"))
            return false;
        PatchSet set;
        set.dialect = Dialect::Single;
        Patch p;
        if (!ColourOf(*color, p.colour) || !GeometryOf(*geometry, p.geometry)) return false;
        // Without a <background> the set keeps Colour's default, black at 8 bits.
        if (background && !ColourOf(*background, set.background)) return false;
        set.patches.push_back(std::move(p));
        out = std::move(set);
        return true;
    }

    bool Shapes(const XmlElement& root, PatchSet& out) {
        const XmlElement* shapes;
        if (!Children(root, {{"shapes", &shapes}}) || !NoAttributes(*shapes)) return false;
        if (shapes->children.empty()) return Fail("<shapes> holds no <rectangle>");
        // Checked before the loop, so a message with too many rectangles is refused without
        // converting any colour or geometry.
        if (shapes->children.size() > kMaxPatches)
            return Fail("more than " + std::to_string(kMaxPatches) + " rectangles");
        PatchSet set;
        set.dialect = Dialect::Shapes;
        for (const XmlElement& r : shapes->children) {
            if (r.name != "rectangle") return Fail("unknown element <" + r.name + "> in <shapes>");
            const XmlElement *color, *geometry;
            if (!NoAttributes(r) || !Children(r, {{"color", &color}, {"geometry", &geometry}}))
                return false;
            Patch p;
            // One bad rectangle refuses the whole message: the rectangles gathered so far go with
            // the local set.
            if (!ColourOf(*color, p.colour) || !GeometryOf(*geometry, p.geometry)) return false;
            set.patches.push_back(std::move(p));
        }
        out = std::move(set);
        return true;
    }

    // Digits only, surrounding spaces allowed; at most five of them, which holds 16 bits.
    static bool Integer(std::string_view text, std::uint32_t& out) {
        const std::string_view s = Trim(text);
        // Counted after trimming, leading zeros included. Five digits reach at most 99999, which
        // fits v; the callers then check the range they need.
        if (s.empty() || s.size() > 5) return false;
        std::uint32_t v = 0;
        for (char c : s) {
            if (!IsDigit(c)) return false;
            v = v * 10 + std::uint32_t(c - '0');
        }
        out = v;
        return true;
    }

    // Refers to the caller's string, so an Interpreter must not outlive it; ParseMessage uses a
    // temporary.
    std::string& error_;
};

}  // namespace

bool ParseMessage(std::string_view xml, PatchSet& out, std::string& error) {
    // Has to outlive the call to Message, since Children hands out pointers into this tree.
    XmlElement root;
    if (!ParseXml(xml, root, error)) return false;
    return Interpreter(error).Message(root, out);
}

}  // namespace calibration
