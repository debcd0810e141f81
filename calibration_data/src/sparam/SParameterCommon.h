#pragma once
// Common base of the S-parameter exchange file's writer and reader: the
// property tree the document is built in or read into, and the document's
// element and attribute names.
//
// The document: a root "s_parameter_data" carrying the correction flags and
// the default device as attributes, one "device" element per device with its
// flag, mnemonic and power limits as attributes, a column header comment and
// one "cp" element per frequency point holding 13 numbers: the frequency,
// then re, im and uncertainty of S11, S12, S21 and S22.

#include <boost/property_tree/ptree.hpp>

class SParameterCommon {
public:
    typedef boost::property_tree::ptree Tree;

    SParameterCommon() = default;
    SParameterCommon(const SParameterCommon&) = delete;
    SParameterCommon& operator=(const SParameterCommon&) = delete;
    virtual ~SParameterCommon();

protected:
    static constexpr const char* rootElement = "s_parameter_data";
    static constexpr const char* activeAfterResetAttribute = "active_after_reset";
    static constexpr const char* stateLockedAttribute = "state_locked";
    static constexpr const char* deviceLockedAttribute = "device_locked";
    static constexpr const char* defaultDeviceAttribute = "default_device";
    static constexpr const char* deviceElement = "device";
    static constexpr const char* indexAttribute = "idx";
    static constexpr const char* mnemonicAttribute = "mnemonic";
    static constexpr const char* writeProtectedAttribute = "write_protected";
    static constexpr const char* minPowerAttribute = "p_min";
    static constexpr const char* maxPowerAttribute = "p_max";
    static constexpr const char* pointElement = "cp";
    static constexpr const char* attributesNode = "<xmlattr>";
    static constexpr const char* commentNode = "<xmlcomment>";

    Tree m_tree;
};
