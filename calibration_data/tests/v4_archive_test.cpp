// Version 4.0 archives: checked by outside tools (Python's zipfile, unzip,
// md5sum, xmllint), the MD5 helper against RFC 1321's examples, and the
// reader's answers to archives changed by Python's zipfile.

#include <cmath>
#include <string>
#include <vector>

#include "loadstore_test_support.h"
#include "v4/Md5.h"

namespace {

using lstest::PortableSet;
using lstest::RunTool;
using lstest::Stored;
using lstest::TempFolder;

// Each case pairs an input with the lowercase hex digest the helper must return. The empty input
// is included, so a zero-length message must still produce one full padded block.
TEST(V4Md5, MatchesTheExamplesOfRfc1321) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The streamed text names the failing input in quotes, so a failure on the empty input shows
    // as "" and not as nothing.
    for (const auto& c : cases) EXPECT_EQ(quorra_v4::Md5Hex(c.first), c.second) << '"' << c.first << '"';
}

// MD5 pads to 64-byte blocks and needs 9 more bytes for the 0x80 marker and the 64-bit length. So
// 55 and 56 fall either side of fitting one block, 63, 64 and 65 straddle the block end, 119 and
// 120 repeat that with two blocks, and 1000 spans many blocks.
TEST(V4Md5, AgreesWithMd5sumAroundTheBlockBoundaries) {
    TempFolder folder;
    for (std::size_t size : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
        std::string bytes(size, '\0');
        // The char cast keeps (i*37+11) mod 256, e.g. byte 0 is 11 and byte 7 is 270 mod 256 = 14.
        // Because 37 is odd, every run of 256 bytes holds each byte value once.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 37 + 11);
        lstest::WriteBytes(folder.File("data"), bytes);
        std::string output;
        ASSERT_EQ(RunTool("md5sum '" + folder.File("data") + "'", &output), 0);
        // md5sum prints the 32 hex digits before the file name, so only the first 32 characters of
        // its output are compared.
        EXPECT_EQ(quorra_v4::Md5Hex(bytes), output.substr(0, 32)) << size << " bytes";
    }
}

// Python program that checks an archive with zipfile and prints its entries.
const char kInspect[] = R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist():
    assert i.compress_type == zipfile.ZIP_DEFLATED, i.filename
    assert i.flag_bits & 0x800, i.filename
    print(i.filename)
)PY";

// The portable set is stored as version 4.0 and checked by Python, unzip, md5sum and xmllint. The
// Python program also asserts that testzip finds no bad entry and that each entry is deflated with
// the UTF-8 name flag, and it prints the names in archive order.
TEST(V4Archive, OutsideToolsAcceptTheArchive) {
    TempFolder folder;
    const std::string archive = folder.File("set.zip");
    lstest::WriteBytes(archive, Stored(PortableSet(), '4', '0'));
    lstest::WriteBytes(folder.File("inspect.py"), kInspect);

    std::string names;
    ASSERT_EQ(RunTool("python3 '" + folder.File("inspect.py") + "' '" + archive + "'", &names), 0) << names;
    // The order is fixed: each directory holds its raw table first (misc has none), then its
    // document, then its MD5 list. root.xml and root.md5 come last.
    EXPECT_EQ(names,
              "misc/misc.xml\nmisc/misc.md5\n"
              "abs/abs.raw\nabs/abs.xml\nabs/abs.md5\n"
              "refl/refl.raw\nrefl/refl.xml\nrefl/refl.md5\n"
              "temp/temp.raw\ntemp/temp.xml\ntemp/temp.md5\n"
              "lin/lin.raw\nlin/lin.xml\nlin/lin.md5\n"
              "s-par/s-par000.raw\ns-par/s-par.xml\ns-par/s-par.md5\n"
              "root.xml\nroot.md5\n");
    std::string output;
    // unzip -t tests every entry's data with a reader other than Python's; any nonzero status
    // fails.
    EXPECT_EQ(RunTool("unzip -t -q '" + archive + "'", &output), 0) << output;

    const std::string out = folder.File("x");
    ASSERT_EQ(RunTool("unzip -q '" + archive + "' -d '" + out + "'", &output), 0) << output;
    for (const char* directory : {"misc", "abs", "refl", "temp", "lin", "s-par"}) {
        const std::string path = out + "/" + directory;
        // md5sum -c runs inside the directory because the lists name their files relative to it.
        // --strict also fails on a badly formatted line.
        EXPECT_EQ(RunTool("cd '" + path + "' && md5sum -c --strict " + directory + ".md5", &output), 0)
            << output;
        // xmllint --noout only parses the document and prints nothing when it is well formed.
        EXPECT_EQ(RunTool(std::string("xmllint --noout '") + path + "/" + directory + ".xml'", &output), 0)
            << output;
    }
    // root.md5 is checked from the top of the extracted tree, where root.xml sits.
    EXPECT_EQ(RunTool("cd '" + out + "' && md5sum -c --strict root.md5", &output), 0) << output;
    EXPECT_EQ(RunTool("xmllint --noout '" + out + "/root.xml'", &output), 0) << output;

    // The absolute table, packed by Python from the set's values.
    const std::string expected = folder.File("abs.expected");
    // The list starts with three frequencies. Then, for 3 frequencies and 2 channels, it holds
    // pairs (1 - f/8 + c/16, 0.0078125*(f+1)), e.g. f=1, c=1 gives 0.9375 and 0.015625. That makes
    // 3 + 12 = 15 little-endian 32-bit floats, 60 bytes.
    ASSERT_EQ(RunTool("python3 -c \"import struct,sys; v=[1e6,1e9,2e9]; "
                      "v+=[x for f in range(3) for c in range(2) for x in (1-f/8+c/16, 0.0078125*(f+1))]; "
                      "open(sys.argv[1],'wb').write(struct.pack('<%df' % len(v), *v))\" '" +
                          expected + "'",
                      &output),
              0)
        << output;
    // The raw entry must match byte for byte, so it carries no header: the frequencies come first,
    // then each frequency's pairs channel by channel.
    EXPECT_EQ(lstest::ReadBytes(out + "/abs/abs.raw"), lstest::ReadBytes(expected));
    // Lists are sorted by file name, so "s-par.xml" precedes "s-par000.raw".
    EXPECT_EQ(RunTool("cut -c35- '" + out + "/s-par/s-par.md5'", &output), 0);
    // Sorting is by bytes: '.' (0x2E) comes before '0' (0x30).
    EXPECT_EQ(output, "s-par.xml\ns-par000.raw\n");
}

// With one S-parameter device and no channels, only the s-par directory and the root are written.
// On reading, the measurements left out report "not applicable" as their date, while S-parameters
// report an empty date.
TEST(V4Archive, SetWithoutChannelsHoldsOnlyTheDevicesAndTheRoot) {
    CQuorra set;
    set.SetSParaDeviceNumber(1);
    TempFolder folder;
    lstest::WriteBytes(folder.File("set.zip"), Stored(set, '4', '0'));
    lstest::WriteBytes(folder.File("inspect.py"), kInspect);
    std::string names;
    ASSERT_EQ(RunTool("python3 '" + folder.File("inspect.py") + "' '" + folder.File("set.zip") + "'", &names),
              0);
    EXPECT_EQ(names, "s-par/s-par000.raw\ns-par/s-par.xml\ns-par/s-par.md5\nroot.xml\nroot.md5\n");

    CQuorra loaded;
    loaded.ParseBuffer_4_x(Stored(set, '4', '0'));
    for (const CMeasurement* kind : {&CMeasurement::Misc, &CMeasurement::Abso, &CMeasurement::Lin})
        EXPECT_EQ(loaded.GetCalDate(kind), "not applicable");
    EXPECT_EQ(loaded.GetCalDate(&CMeasurement::SPara), "");
    EXPECT_EQ(loaded.GetSParaDeviceNumber(), 1);
}

// Counts far above the size of their small documents are backed by the raw
// entries beside them.
TEST(V4Archive, LargeTablesReadBack) {
    // Every f/256.0 with f below 300 is exact in binary floating point, e.g. 299/256 = 1.16796875,
    // so the dumps cannot differ by rounding.
    CQuorra set = PortableSet();
    set.SetAbsoCalPointNumber(300, 0);
    set.SetReflCalPointNumber(300, 0);
    for (int f = 0; f < 300; ++f) {
        set.SetAbsoFreq(f, 1e6 * (f + 1));
        set.SetReflFreq(f, 1e6 * (f + 1));
        set.SetAbsoCF(f, 0, 1, CQuorra::Pair(f / 256.0, 0.5));
    }
    set.SetSParaFreqNumber(0, 500);
    for (int p = 0; p < 500; ++p) set.SetSParaFreq(0, p, 1e7 * (p + 1));
    CQuorra loaded;
    loaded.ParseBuffer_4_x(Stored(set, '4', '0'));
    EXPECT_EQ(lstest::DumpWithoutVersion(loaded), lstest::DumpWithoutVersion(set));
}

// A first call with the largest buffer finds the exact length, and a buffer one byte shorter must
// raise 202. Each later set is refused with its own code: no absolute frequencies 209, no
// reflection points 210, a device with no frequencies 211, and absolute points with one level 214.
TEST(V4Archive, WriterRefusals) {
    const CQuorra portable = PortableSet();
    std::string buffer(CQuorraUtil::maxQorFileSizeV4, '\0');
    const std::size_t length = portable.FormatBuffer_4_0(&buffer[0], buffer.size());
    // length - 1 relies on the first call having returned a nonzero length for the portable set.
    std::vector<char> oneShort(length - 1);
    EXPECT_QUORRA_ERROR(202, portable.FormatBuffer_4_0(oneShort.data(), oneShort.size()));

    CQuorra noFrequency = PortableSet();
    noFrequency.SetAbsoCalPointNumber(0, 0);
    EXPECT_QUORRA_ERROR(209, Stored(noFrequency, '4', '0'));
    CQuorra noReflection = PortableSet();
    noReflection.SetReflCalPointNumber(0, 0);
    EXPECT_QUORRA_ERROR(210, Stored(noReflection, '4', '0'));
    CQuorra emptyDevice = PortableSet();
    emptyDevice.SetSParaDeviceNumber(2);
    emptyDevice.SetSParaFreqNumber(1, 0);
    EXPECT_QUORRA_ERROR(211, Stored(emptyDevice, '4', '0'));
    CQuorra withLevels = PortableSet();
    withLevels.SetAbsoCalPointNumber(3, 1);
    EXPECT_QUORRA_ERROR(214, Stored(withLevels, '4', '0'));
}

// Our own writer leaves "zero_offset" out for a set with channels but no
// zero defaults, and for user properties without channels: both read back.
TEST(V4Archive, MiscDocumentWithoutZeroOffsetReadsBack) {
    CQuorra noZero = PortableSet();
    noZero.SetZeroDefaultConfigNumber(0);
    CQuorra loaded;
    loaded.ParseBuffer_4_x(Stored(noZero, '4', '0'));
    EXPECT_EQ(lstest::DumpWithoutVersion(loaded), lstest::DumpWithoutVersion(noZero));

    CQuorra propertiesOnly;
    propertiesOnly.SetSParaDeviceNumber(1);
    propertiesOnly.SetPropertyValue("owner.name", "lab 7");
    // loaded is reused from the first part, so this parse must replace its earlier content; the
    // channel count of 0 checks that.
    loaded.ParseBuffer_4_x(Stored(propertiesOnly, '4', '0'));
    EXPECT_EQ(loaded.GetPropertyValue("owner.name"), "lab 7");
    EXPECT_EQ(loaded.GetChannelNumber(), 0);
    // Without channels the misc numbers are not written; they read back as 0.
    EXPECT_EQ(loaded.GetMiscNum().refFrequency, 0.0f);
}

// Rewrites an archive with Python's zipfile: entries changed, cut, dropped,
// and with "refresh" the MD5 lists computed again for what they name.
const char kTamper[] = R"PY(
import sys, json, zipfile, hashlib
src, dst, ops = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
z = zipfile.ZipFile(src)
entries = [[i.filename, z.read(i.filename)] for i in z.infolist()]
def find(name):
    return [e for e in entries if e[0] == name][0]
for op in ops:
    kind = op[0]
    if kind == 'sub':
        e = find(op[1]); assert op[2].encode() in e[1], op; e[1] = e[1].replace(op[2].encode(), op[3].encode())
    elif kind == 'cut':
        e = find(op[1]); e[1] = e[1][:-op[2]]
    elif kind == 'flip':
        e = find(op[1]); b = bytearray(e[1]); b[op[2]] ^= 0x01; e[1] = bytes(b)
    elif kind == 'del':
        entries[:] = [e for e in entries if e[0] != op[1]]
    elif kind == 'sublast':
        e = find(op[1]); head, sep, tail = e[1].rpartition(op[2].encode()); assert sep, op; e[1] = head + op[3].encode() + tail
    elif kind == 'upperdigest':
        e = find(op[1]); e[1] = b''.join(l[:32].upper() + l[32:] for l in e[1].splitlines(True))
    elif kind == 'shortdigest':
        e = find(op[1]); e[1] = b''.join(l[1:] for l in e[1].splitlines(True))
    elif kind == 'dropline':
        e = find(op[1]); e[1] = b''.join(l for l in e[1].splitlines(True) if not l.rstrip().endswith(op[2].encode()))
    elif kind == 'refresh':
        for e in entries:
            if not e[0].endswith('.md5'): continue
            folder = e[0].rsplit('/', 1)[0] + '/' if '/' in e[0] else ''
            lines = []
            for line in e[1].decode().splitlines():
                name = line.split('*', 1)[1]
                lines.append(hashlib.md5(find(folder + name)[1]).hexdigest() + ' *' + name + '\n')
            e[1] = ''.join(lines).encode()
out = zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED)
for name, data in entries:
    out.writestr(name, data)
out.close()
)PY";

// PortableSet with a second device, so that device numbering can be forged.
CQuorra TwoDeviceSet() {
    // Device 1 gets a single frequency, 5e8, so s-par.xml holds device nodes with idx 0 and 1 for
    // the cases to renumber or rename.
    CQuorra set = PortableSet();
    set.SetSParaDeviceNumber(2);
    set.SetSParaFreqNumber(1, 1);
    set.SetSParaFreq(1, 0, 5e8);
    return set;
}

// The same three file names in the folder are overwritten on each call. ops is a JSON list passed
// inside single quotes, so it must hold no single quote. If the script fails, the test is marked
// failed, but out.zip is still read.
std::string Tampered(const TempFolder& folder, const std::string& archive, const std::string& ops) {
    lstest::WriteBytes(folder.File("tamper.py"), kTamper);
    lstest::WriteBytes(folder.File("in.zip"), archive);
    std::string output;
    const int status = RunTool("python3 '" + folder.File("tamper.py") + "' '" + folder.File("in.zip") +
                                   "' '" + folder.File("out.zip") + "' '" + ops + "'",
                               &output);
    EXPECT_EQ(status, 0) << output;
    return lstest::ReadBytes(folder.File("out.zip"));
}

TEST(V4Archive, ChangedArchivesGiveTheirCodes) {
    struct Case {
        const char* what;
        const char* ops;
        std::int32_t code;  // 0: loads
    };
    // Changes made without "refresh" leave the old MD5 lists in place, so they reach only the
    // digest check (208). With "refresh" the lists match again, so the loader's checks of the
    // content are reached. An absent revision loads cleanly while revision 1 gives 206. For the
    // temperature case, 112 cut bytes are 28 floats.
    const Case cases[] = {
        {"the archive rewritten unchanged", R"([])", 0},
        {"a raw byte changed", R"([["flip","abs/abs.raw",5]])", 208},
        {"digests in upper case", R"([["upperdigest","abs/abs.md5"]])", 208},
        {"a digest one digit short", R"([["shortdigest","abs/abs.md5"]])", 208},
        {"a raw entry missing", R"([["del","abs/abs.raw"]])", 1},
        {"an entry its list does not name", R"([["dropline","abs/abs.md5","abs.xml"]])", 105},
        {"another signature", R"([["sub","root.xml","CALIBRATION_DATA","CALIB_DATA"],["refresh"]])", 204},
        {"version 3", R"([["sub","root.xml","version=\"4\"","version=\"3\""],["refresh"]])", 205},
        {"revision 1", R"([["sub","root.xml","revision=\"0\"","revision=\"1\""],["refresh"]])", 206},
        {"no revision", R"([["sub","root.xml"," revision=\"0\"",""],["refresh"]])", 0},
        {"a raw table one float short", R"([["cut","abs/abs.raw",4],["refresh"]])", 201},
        {"a forged frequency count",
         R"([["sub","abs/abs.xml","freq_count=\"3\"","freq_count=\"300000000\""],["refresh"]])", 201},
        {"a forged channel count",
         R"([["sub","temp/temp.xml","chan_count=\"2\"","chan_count=\"3\""],["refresh"]])", 201},
        {"temperature levels dropped and the raw table cut to 10 floats: the one level slot is missing",
         R"([["sub","temp/temp.xml","lev_count=\"2\"","lev_count=\"0\""],["cut","temp/temp.raw",112],["refresh"]])",
         201},
        {"a required node missing",
         R"([["sub","lin/lin.xml","<polynomial_type>3</polynomial_type>",""],["refresh"]])", 113},
        {"devices numbered 0, 2", R"([["sub","s-par/s-par.xml","idx=\"1\"","idx=\"2\""],["refresh"]])", 203},
        {"a device node of another name",
         R"([["sublast","s-par/s-par.xml","<device ","<gadget "],["sublast","s-par/s-par.xml","</device>","</gadget>"],["refresh"]])",
         203},
    };
    TempFolder folder;
    // The archive is stored once, and every case starts from these same bytes.
    const std::string archive = Stored(TwoDeviceSet(), '4', '0');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The archive is always rewritten through zipfile with deflate, so even the empty op list
        // gives bytes unlike Stored's; the first case shows that this alone still loads.
        const std::string changed = Tampered(folder, archive, c.ops);
        CQuorra loaded;
        if (c.code == 0) {
            loaded.ParseBuffer_4_x(changed);
            EXPECT_EQ(lstest::DumpWithoutVersion(loaded), lstest::DumpWithoutVersion(TwoDeviceSet()));
        } else {
            EXPECT_QUORRA_ERROR(c.code, loaded.ParseBuffer_4_x(changed));
        }
    }
}

// Only the absent flag on abs changes, while its files stay in the archive. The loader skips the
// directory, leaving zero frequencies and a "not applicable" engineer, while reflection's 3
// frequencies still load.
TEST(V4Archive, DirectoryMarkedAbsentIsNotRead) {
    TempFolder folder;
    const std::string changed = Tampered(
        folder, Stored(PortableSet(), '4', '0'),
        R"([["sub","root.xml","meas=\"abs\" category=\"factory\" present=\"true\"","meas=\"abs\" category=\"factory\" present=\"false\""],["refresh"]])");
    CQuorra loaded;
    loaded.ParseBuffer_4_x(changed);
    EXPECT_EQ(loaded.GetAbsoFreqNumber(), 0);
    EXPECT_EQ(loaded.GetCalEng(&CMeasurement::Abso), "not applicable");
    EXPECT_EQ(loaded.GetReflFreqNumber(), 3);
}

// Four inputs must each give 101: plain text, the archive with its last 30 bytes cut, the archive
// behind an ar header, and a null buffer of length 0.
TEST(V4Archive, BytesThatAreNoArchive) {
    const std::string archive = Stored(PortableSet(), '4', '0');
    CQuorra loaded;
    EXPECT_QUORRA_ERROR(101, loaded.ParseBuffer_4_x(std::string("not a zip archive at all")));
    EXPECT_QUORRA_ERROR(101, loaded.ParseBuffer_4_x(archive.substr(0, archive.size() - 30)));
    EXPECT_QUORRA_ERROR(101, loaded.ParseBuffer_4_x(lstest::ArHeader() + archive));
    EXPECT_QUORRA_ERROR(101, loaded.ParseBuffer_4_x(nullptr, 0));
}

}  // namespace
