// A small strict XML reader for the calibration messages: elements, attributes and nothing else
// of substance. It reads text from the network, so it is bounded everywhere and expands nothing
// but the five predefined entities; a DTD, CDATA, processing instructions (besides the leading
// declaration) and character references are refused, as is any text between elements.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace calibration {

struct XmlAttribute {
    std::string name;
    std::string value;  // the five predefined entities replaced
};

struct XmlElement {
    std::string name;
    std::vector<XmlAttribute> attributes;  // in document order, names unique
    std::vector<XmlElement> children;

    // The attribute's value, or null when it is absent.
    const std::string* Attribute(std::string_view attributeName) const;
};

struct XmlLimits {
    int maxDepth = 8;        // the root is depth 1
    int maxAttributes = 8;   // on one element
    int maxElements = 2048;  // in the whole document
    std::size_t maxNameLength = 32;
    std::size_t maxValueLength = 64;  // an attribute's value as written
};

// The root element of `text`, or false with `error` set to a one-line reason (input quoted in it
// is already escaped).
bool ParseXml(std::string_view text, XmlElement& root, std::string& error,
              const XmlLimits& limits = {});

// `text` for one line of a log: bytes outside printable ASCII, and the backslash, become \xNN,
// and more than `maxLength` bytes end in "...".
std::string EscapeForLine(std::string_view text, std::size_t maxLength = 48);

}  // namespace calibration
