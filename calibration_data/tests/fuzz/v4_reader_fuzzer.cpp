// Feeds arbitrary bytes to the version 4.0 reader: once as an archive, and
// once as the new content of one entry of a valid archive whose MD5 lists
// are then made to match, so that the documents and raw tables are reached.
// A set that was read is written again. Only MorvaneDLLError may leave the
// library.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "quorra/Quorra.h"
#include "v4/HeapZip.h"
#include "v4/Md5.h"

namespace {

typedef std::vector<std::pair<std::string, std::string>> Entries;

const char* const kNames[] = {"misc/misc.xml",   "misc/misc.md5",   "abs/abs.raw",   "abs/abs.xml",
                              "abs/abs.md5",     "refl/refl.raw",   "refl/refl.xml", "refl/refl.md5",
                              "lin/lin.raw",     "lin/lin.xml",     "lin/lin.md5",   "s-par/s-par000.raw",
                              "s-par/s-par.xml", "s-par/s-par.md5", "root.xml",      "root.md5"};

// A small valid archive, taken apart into its entries.
Entries Template() {
    CQuorra set;
    set.SetChannelNumber(1);
    set.SetZeroDefaultConfigNumber(1);
    set.SetDiodeParam(0, DiodeParam{1, 2, 3, 4, 5, 6, 7, 8});
    set.SetMiscNum(MiscNum{1, 290, 1e6f, 1e-6f, 0.1f});
    set.SetAbsoCalPointNumber(2, 0);
    set.SetAbsoFreq(0, 1e6);
    set.SetAbsoFreq(1, 2e6);
    set.SetReflCalPointNumber(1, 0);
    set.SetReflFreq(0, 1e6);
    set.SetIntPolyDegree(1);
    set.SetLinCalPointNumber(2);
    set.SetLinLevel(0, 1, 0.5);
    set.SetSParaDeviceNumber(1);
    set.SetPropertyValue("owner.name", "lab");
    std::string archive(CQuorraUtil::maxQorFileSizeV4, '\0');
    set.FormatBuffer_4_0(archive);
    quorra_v4::heap_miniz_reader reader(archive.data(), archive.size());
    Entries entries;
    for (const char* name : kNames) {
        std::string content;
        reader.ReadEntry(name, content);
        entries.emplace_back(name, content);
    }
    return entries;
}

// Each list names the files it named before, with their present digests.
void RefreshLists(Entries& entries) {
    std::map<std::string, std::string> byName(entries.begin(), entries.end());
    for (auto& entry : entries) {
        const std::string& name = entry.first;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".md5") != 0) continue;
        const std::size_t slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
        std::string list;
        std::size_t start = 0;
        const std::string& old = byName[name];
        while (start < old.size()) {
            std::size_t end = old.find('\n', start);
            if (end == std::string::npos) end = old.size();
            const std::string line = old.substr(start, end - start);
            const std::size_t star = line.find('*');
            if (star != std::string::npos) {
                const std::string file = line.substr(star + 1);
                list += quorra_v4::Md5Hex(byName[folder + file]) + " *" + file + "\n";
            }
            start = end + 1;
        }
        entry.second = list;
    }
}

void ReadAndWriteAgain(const std::string& bytes) {
    CQuorra set;
    try {
        set.ParseBuffer_4_x(bytes);
    } catch (const MorvaneDLLError&) {
        return;
    }
    try {
        std::string again(CQuorraUtil::maxQorFileSizeV4, '\0');
        set.FormatBuffer_4_0(again);
    } catch (const MorvaneDLLError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadAndWriteAgain(bytes);
    if (size == 0) return 0;

    static const Entries original = Template();
    Entries entries = original;
    entries[data[0] % entries.size()].second = bytes.substr(1);
    if ((data[0] & 0x80) == 0) RefreshLists(entries);
    quorra_v4::heap_miniz_writer writer(0);
    for (const auto& entry : entries) writer.AddEntry(entry.first, entry.second);
    ReadAndWriteAgain(writer.FinalizeHeap());
    return 0;
}
