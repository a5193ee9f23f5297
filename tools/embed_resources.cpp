// Turns the resource script and the files it names into a C++ source with the bytes of every
// resource, the name table and KaroluxResources():
//   karolux_embed_resources <script> <output.cpp>
// The output is rewritten only when its text changes, so that an unchanged build stays built.
// The script's format is described at the top of resources/karolux.rc.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

constexpr int kBitmap = 2, kIcon = 3, kDialog = 5, kGroupIcon = 14, kNameTable = 15;

struct Resource {
    int type;
    int number;
    std::string comment;
    Bytes bytes;
};

Bytes ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

std::uint32_t Le(const Bytes& b, std::size_t at, int size) {
    if (at + size > b.size()) throw std::runtime_error("file too short");
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

// A .bmp file without its 14-byte file header is the bitmap resource.
Bytes BitmapResource(const Bytes& file, const std::string& name) {
    if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M')
        throw std::runtime_error(name + ": not a .bmp file");
    return Bytes(file.begin() + 14, file.end());
}

struct Script {
    std::vector<Resource> resources;
    Bytes nameTable;
};

Script Compile(const fs::path& scriptPath) {
    std::ifstream in(scriptPath);
    if (!in) throw std::runtime_error("cannot read " + scriptPath.string());
    Script out;
    int nextIconImage = 1;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string type, name, file;
        int number = 0;
        if (!(words >> type)) continue;
        if (!(words >> number >> name >> file) || number < 1 || number > 0x7FFF)
            throw std::runtime_error(scriptPath.string() + ":" + std::to_string(lineNo) +
                                     ": expected TYPE NUMBER NAME FILE");
        const Bytes bytes = ReadFile(scriptPath.parent_path() / file);
        const std::string comment = type + " " + std::to_string(number) + " " + name + " " + file;
        if (type == "BITMAP") {
            out.resources.push_back({kBitmap, number, comment, BitmapResource(bytes, file)});
            if (name != "-") {
                // Length, type, number with the top bit set, the type's name (empty), the name.
                Put16(out.nameTable, std::uint32_t(2 + 2 + 2 + 1 + name.size() + 1));
                Put16(out.nameTable, kBitmap);
                Put16(out.nameTable, 0x8000u | std::uint32_t(number));
                out.nameTable.push_back(0);
                out.nameTable.insert(out.nameTable.end(), name.begin(), name.end());
                out.nameTable.push_back(0);
            }
        } else if (type == "ICON") {
            // An icon file: a 6-byte directory and 16-byte entries pointing at the images. Each
            // image becomes an icon resource; the group lists them with their numbers.
            const std::uint32_t count = Le(bytes, 4, 2);
            Bytes group;
            Put16(group, 0);
            Put16(group, 1);
            Put16(group, count);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::size_t entry = 6 + 16 * i;
                const std::uint32_t size = Le(bytes, entry + 8, 4);
                const std::uint32_t offset = Le(bytes, entry + 12, 4);
                if (std::uint64_t(offset) + size > bytes.size())
                    throw std::runtime_error(file + ": image beyond the end");
                group.insert(group.end(), bytes.begin() + entry, bytes.begin() + entry + 12);
                Put16(group, nextIconImage);
                out.resources.push_back(
                    {kIcon, nextIconImage, comment + ", image",
                     Bytes(bytes.begin() + offset, bytes.begin() + offset + size)});
                ++nextIconImage;
            }
            out.resources.push_back({kGroupIcon, number, comment, group});
        } else if (type == "DIALOG") {
            out.resources.push_back({kDialog, number, comment, bytes});
        } else {
            throw std::runtime_error(scriptPath.string() + ":" + std::to_string(lineNo) +
                                     ": unknown type " + type);
        }
    }
    Put16(out.nameTable, 0);
    out.resources.insert(out.resources.begin(), {kNameTable, 1, "the name table", out.nameTable});
    return out;
}

const char* TypeName(int type) {
    switch (type) {
        case kBitmap:
            return "platform::RT_BITMAP";
        case kIcon:
            return "platform::RT_ICON";
        case kDialog:
            return "platform::RT_DIALOG";
        case kGroupIcon:
            return "platform::RT_GROUP_ICON";
        default:
            return "platform::RT_NAMETABLE";
    }
}

std::string Generate(const Script& s, const std::string& scriptName) {
    std::ostringstream o;
    o << "// Generated by karolux_embed_resources from " << scriptName << "; do not edit.\n"
      << "#include <cstdint>\n\n#include \"resources/karolux_resources.h\"\n\n"
      << "namespace resources {\nnamespace {\n";
    for (std::size_t i = 0; i < s.resources.size(); ++i) {
        const Resource& r = s.resources[i];
        o << "\n// " << r.comment << "\nconstexpr std::uint8_t kResource" << i << "[] = {";
        for (std::size_t k = 0; k < r.bytes.size(); ++k) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X,", r.bytes[k]);
            o << (k % 16 ? " " : "\n    ") << hex;
        }
        o << "\n};\n";
    }
    o << "\nconstexpr platform::Resource kResources[] = {\n";
    for (std::size_t i = 0; i < s.resources.size(); ++i)
        o << "    {" << TypeName(s.resources[i].type) << ", " << s.resources[i].number
          << ", kResource" << i << "},\n";
    o << "};\n\n}  // namespace\n\nstd::span<const platform::Resource> KaroluxResources() {\n"
      << "    return kResources;\n}\n\n}  // namespace resources\n";
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: karolux_embed_resources <script> <output.cpp>\n");
        return 2;
    }
    try {
        const fs::path script = argv[1], output = argv[2];
        const std::string text =
            Generate(Compile(script),
                     script.parent_path().filename().string() + "/" + script.filename().string());
        std::string old;
        if (std::ifstream f(output, std::ios::binary); f)
            old.assign(std::istreambuf_iterator<char>(f), {});
        if (old != text) {
            std::ofstream f(output, std::ios::binary);
            f << text;
            if (!f) throw std::runtime_error("cannot write " + output.string());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "karolux_embed_resources: %s\n", e.what());
        return 1;
    }
    return 0;
}
