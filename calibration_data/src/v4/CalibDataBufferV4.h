#pragma once
// Version 4.0 calibration data buffers: a zip archive in memory with one XML
// document per part of the data set, the large tables as raw little-endian
// floats beside their documents, and in every directory an MD5 list of its
// entries, which the reader checks.

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "codec/CalibDataBufferCommon.h"
#include "v4/HeapZip.h"

class CalibDataBufferCommonV4 {
public:
    virtual ~CalibDataBufferCommonV4();

    static constexpr char signature[] = "V&M_CALIBRATION_DATA";
    // Entry name of a directory's file: "dir/name.suffix", or "name.suffix" at the root.
    static std::string EntryName(const std::string& directory, const std::string& file);
    // "s-par000", "s-par001", ...
    static std::string DeviceName(std::size_t device);

protected:
    const boost::property_tree::ptree* m_propertiesNode = nullptr;  // the set's "properties" node, not owned
    boost::property_tree::ptree m_directoryTree;
    boost::property_tree::ptree m_documentTree;
    std::map<std::string, std::string> m_digests;  // file name -> MD5 text
};

class CalibDataBufferFormatterV4 : public CalibDataBufferFormatter, public CalibDataBufferCommonV4 {
public:
    explicit CalibDataBufferFormatterV4(const CQuorra& set);
    ~CalibDataBufferFormatterV4() override;

    // Writes the whole archive into the destination; answers its length.
    std::size_t FormatArchive(char* destination, std::size_t capacity);
    std::size_t Format(char* destination, std::size_t capacity) {
        return FormatArchive(destination, capacity);
    }

private:
    void FormatDocuments();
    Tree& FormatRootDoc();
    Tree& FormatMiscDoc();
    Tree& FormatMeasDoc(const char* name, const CMeasurement& kind);
    Tree& FormatSParaDoc();
    void FormatSParaFlags(Tree& node);
    void FormatDevice(Tree& devices, std::size_t device);
    void WriteAbs();
    void WriteRefl();
    void WriteTempRaw();
    void WriteLin();
    void WriteDevice(Tree& devices, std::size_t device);
    // Writes the raw stream, the document and the list of one directory.
    void WriteDirectory(const char* name, const CMeasurement& kind);

    void AddRawEntry(const std::string& directory, const std::string& name);
    void AddXmlEntry(const std::string& directory, const std::string& name, bool include);
    void AddMd5Entry(const std::string& directory, const std::string& name);
    void AddDirectoryEntry(const std::string& meas, const char* category, bool present);
    void ResetRawStream();
    void WriteFloat(double value);
    void WriteFloats(const std::vector<double>& values);
    void WriteFloatPair(const CQuorra::Pair& pair);
    void WriteComplex(const CQuorra::Triple& value);
    bool FloatClip() const;

    std::string m_raw;
    quorra_v4::heap_miniz_writer m_zip;
};

class CalibDataBufferParserV4 : public CalibDataBufferParser, public CalibDataBufferCommonV4 {
public:
    explicit CalibDataBufferParserV4(CQuorra& set);
    ~CalibDataBufferParserV4() override;

    void ParseArchive(const char* buffer, std::size_t size);
    void Parse(const char* buffer, std::size_t size) { ParseArchive(buffer, size); }

private:
    void ReadMd5List(const std::string& directory, const std::string& name);
    void ParseMd5Line(const std::string& line);
    void ReadXmlEntry(const std::string& directory, const std::string& name);
    void ReadRawEntry(const std::string& directory, const std::string& name);
    void CheckDigest(const std::string& file, const std::string& bytes) const;
    // Reads the directory's list and document; answers the document's element.
    Tree& ReadDocument(const std::string& name);

    void ParseRootDoc();
    void ParseDirectory();
    void ParseMiscDoc();
    void ParseAbsDoc();
    void ParseReflDoc();
    void ParseTempDoc();
    void ParseLinDoc();
    void ParseSParaDoc();
    void ParseSParaFlags(const Tree& node);
    void ReadDevice(Tree& device, std::int32_t number);
    void ParseDocCalInfo(const Tree& document, const CMeasurement& kind);

    // 201 unless the raw entry holds at least this many floats.
    void NeedFloats(std::uint64_t floats) const;
    // A count of the document that no raw entry of the archive could back.
    std::int32_t RawBoundedCount(const Tree& document, const char* key);
    double NextFloat();
    // Every document that announces a channel count must announce the
    // first one's, so that no table is sized by the product of two
    // documents' counts.
    void AnnounceChannels(std::int32_t channels);

    std::string m_raw;
    bool m_channelsAnnounced = false;
    std::int32_t m_announcedChannels = 0;
    std::size_t m_rawPosition = 0;
    std::size_t m_archiveSize = 0;
    quorra_v4::heap_miniz_reader m_zip;
};
