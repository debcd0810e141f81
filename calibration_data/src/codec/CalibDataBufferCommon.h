#pragma once
// Bases of every calibration data buffer writer and reader: the data set they
// work on, the mapping of the set's scalar parts onto a property tree (used by
// the XML parts of versions 3.1 and 4.0), the predicates that decide which
// parts a writer stores, the checks run before writing, and the test and skip
// of a leading firmware update header.
//
// The tree operations throw the property tree's own exceptions (ptree_bad_path
// for a missing required node, ptree_bad_data for a required value that does
// not convert) and MorvaneDLLError 105 for an entry number beyond the sizes
// that the counts set; each buffer version translates them into its codes.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "quorra/Quorra.h"

class QUORRA_API CalibDataBufferCommon {
public:
    virtual ~CalibDataBufferCommon();

    // Size of the firmware update header ("arhdr_01") that may precede a buffer.
    static constexpr std::size_t arHeaderSize = 236;
    // True when the data holds more than 235 bytes and begins with "arhdr_01".
    static bool IsArHeader(const char* data, std::size_t size);
    // Moves data and size past the firmware update header.
    static void SkipArHeader(const char*& data, std::size_t& size);
};

class QUORRA_API CalibDataBufferFormatter : public CalibDataBufferCommon {
public:
    typedef boost::property_tree::ptree Tree;

    explicit CalibDataBufferFormatter(const CQuorra& set);
    ~CalibDataBufferFormatter() override;

    // Tree mapping: each writes its part under the given node.
    void FormatSensorId(Tree& node);
    void FormatCalInfo(Tree& node, const CQuorra::MeasCalInfo& info);
    void FormatCalInfoExt(Tree& node);
    void FormatZeroOffset(Tree& node);
    void FormatDiodePar(Tree& node);
    void FormatModelPar(Tree& node);
    void FormatMiscNum(Tree& node);
    void FormatNoise(Tree& node);
    void FormatDither(Tree& node);

    // Which parts a writer stores.
    bool HasChannels() const;
    bool HasZeroOffset() const;
    bool HasDiodePar() const;
    bool HasModelPar() const;
    bool HasMiscNum() const;
    bool HasNoise() const;
    bool HasDither() const;
    bool HasTempTable() const;
    bool HasLinTable() const;

    // Versions 3.0, 3.1 and 4.0: 214 for a temperature offset or absolute
    // levels, then the monotonicity check (109, 110, 111).
    void CheckStorable() const;
    // Version 2.x: the monotonicity check only.
    void CheckStorableV2() const;

protected:
    const CQuorra& Set() const { return m_set; }
    // Number text by the C rules of "%g" (6 significant digits), "." as point.
    std::string FormatValue(double value);
    // Sets the data of the child with that key, reusing the first such child.
    static Tree& PutKey(Tree& node, const std::string& key, const std::string& data);
    // Appends an entry child (cfgN, chN) with the given data.
    static Tree& AddEntry(Tree& node, const char* prefix, std::size_t number, const std::string& data);

private:
    void FormatZeroConfig(Tree& config, const std::vector<CQuorra::Pair>& pairs);
    void FormatZeroChannel(Tree& channel, const CQuorra::Pair& pair);
    void FormatDiodeChannel(Tree& channel, const DiodeParam& param);
    void FormatModelChannel(Tree& channel, const PerChannelModelParam& param);
    void FormatGlobalModel(Tree& node, const GlobalModelParam& param);

    const CQuorra& m_set;
    std::ostringstream m_valueFormat;
};

class QUORRA_API CalibDataBufferParser : public CalibDataBufferCommon {
public:
    typedef boost::property_tree::ptree Tree;

    explicit CalibDataBufferParser(CQuorra& set);
    ~CalibDataBufferParser() override;

    // Tree mapping: each reads its part from the given node; with remove set
    // the part is erased from the node afterwards.
    void ParseSensorId(Tree& node, bool remove);
    void ParseCalInfo(const Tree& node, CQuorra::MeasCalInfo& info);
    void ParseCalInfoExt(const Tree& node);
    void ParseZeroOffset(Tree& node, bool remove);
    void ParseDiodePar(Tree& node, bool remove);
    void ParseModelPar(Tree& node, bool remove);
    void ParseMiscNum(Tree& node, bool remove);
    void ParseNoise(Tree& node, bool remove);
    void ParseDither(Tree& node, bool remove);

    // Largest configuration or channel count the tree may announce; a larger
    // one is refused as ptree_bad_data before anything is sized by it. The
    // versions set it to the size of the text the tree came from.
    void SetCountLimit(std::uint64_t limit) { m_countLimit = limit; }

protected:
    CQuorra& Set() { return m_set; }
    const CQuorra& Set() const { return m_set; }
    // A required count from "<xmlattr>" of the node, checked against the limit.
    std::int32_t ReadCount(const Tree& node, const char* key) const;

private:
    void ParseZeroConfig(const Tree& config, std::int32_t configIndex);
    void ParseZeroChannel(const Tree& channel, std::int32_t configIndex, std::int32_t channelIndex);
    void ParseDiodeChannel(const Tree& channel, DiodeParam& param);
    void ParseModelChannel(const Tree& channel, PerChannelModelParam& param);
    void ParseGlobalModel(const Tree& node, GlobalModelParam& param);

    CQuorra& m_set;
    std::uint64_t m_countLimit;
};
