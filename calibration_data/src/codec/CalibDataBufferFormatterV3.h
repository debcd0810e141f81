#pragma once
// Writers of the version 3.0 and 3.1 buffers. Version 3.0 stores every part of
// the data set as a binary record; version 3.1 keeps the large tables as float
// records and moves the scalar parts into the XML record beside the user
// properties.

#include <cstddef>
#include <cstdint>

#include <boost/property_tree/ptree.hpp>

#include "codec/CalibDataBufferCommon.h"
#include "codec/CalibDataBufferCommonV3.h"
#include "codec/V3RecordWriter.h"

class CalibDataBufferFormatterV3 : public CalibDataBufferFormatter, public CalibDataBufferCommonV3 {
public:
    explicit CalibDataBufferFormatterV3(const CQuorra& set);
    ~CalibDataBufferFormatterV3() override;

protected:
    // Takes a fresh copy of the data set's property tree.
    void CopyProperties();
    // The copy's "properties" node, or null when the copy has none.
    Tree* Properties() { return m_properties; }
    Tree& PropertiesOrNew();

    void WriteSensorId();
    void WriteCalInfo();
    void WriteCalInfoExt();
    void WriteZeroOffsets();
    void WriteDiodePar();
    void WriteModelPar();
    void WriteMiscNum();
    void WriteNoise();
    void WriteDither();
    void WriteAbso(bool asFloat);
    void WriteRefl();
    void WriteTemp(bool asFloat);
    void WriteLin(bool asFloat);
    void WriteSPara();
    // The whole copied tree as an XML document in ISO-8859-1.
    void WriteProperties();

    bool FixedClip() const;
    bool FloatClip() const;
    // A (value, uncertainty) pair in one of the buffer's three element forms.
    enum class ValueForm { signedFixed, unsignedFixed, floating };
    void WriteCalFactor(const CQuorra::Pair& cf, ValueForm form);
    void WriteComplex(const CQuorra::Triple& value);

    quorra_codec::V3RecordWriter m_writer;

private:
    Tree m_tree;
    Tree* m_properties;
};

class CalibDataBufferFormatterV30 : public CalibDataBufferFormatterV3 {
public:
    explicit CalibDataBufferFormatterV30(const CQuorra& set) : CalibDataBufferFormatterV3(set) {}
    ~CalibDataBufferFormatterV30() override;
    // Returns the number of bytes written; 202 when the capacity is too small.
    std::size_t Format(char* destination, std::size_t capacity);
};

class CalibDataBufferFormatterV31 : public CalibDataBufferFormatterV3 {
public:
    explicit CalibDataBufferFormatterV31(const CQuorra& set) : CalibDataBufferFormatterV3(set) {}
    ~CalibDataBufferFormatterV31() override;
    std::size_t Format(char* destination, std::size_t capacity);

private:
    void AddScalarParts(Tree& properties);
    // Identity strings are kept as the caller gave them, so they may be
    // ISO-8859-1 bytes; those are made UTF-8 in the tree, or the document's
    // conversion to ISO-8859-1 would drop them.
    static void IdentityToUtf8(Tree& properties);
};
