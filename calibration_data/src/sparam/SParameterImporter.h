#pragma once
// Reads an exchange document and replaces the S-parameter part of a data set
// with it. Everything is read into a staging record first and exchanged with
// the set only at the end, so a document that fails leaves the set as it was.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "quorra/Quorra.h"
#include "sparam/SParameterCommon.h"

class SParameterImporter : public SParameterCommon {
public:
    explicit SParameterImporter(CQuorra& set);
    ~SParameterImporter() override;

    // Throws the tree's and the reader's own exceptions for a malformed
    // document (the caller reports them); the set changes only on success.
    void Import(std::istream& in);

    // Children of the root from this position on are not read as devices;
    // the root's attributes take position 0, so at most 998 devices load.
    static constexpr std::size_t devicePositionLimit = 999;

private:
    // The set's S-parameter members, in the order the set holds them.
    struct Staging {
        std::int32_t sParaCorrDef = 0;
        std::int32_t sParaDefaultDevice = 0;
        std::vector<CQuorra::SParaDevice> sParaDevices;
    };

    void ReadRoot(const Tree& root);
    void ReadDevices(const Tree& root);
    CQuorra::SParaDevice ReadDevice(const Tree& element, std::size_t position) const;
    // A power limit attribute, or the fallback when it is missing or unreadable.
    static double PowerOr(const Tree& attributes, const char* name, float fallback);
    // Frequency (NaN until read) and the four triples (0 until read) of one
    // "cp" text; reading stops at the first token that is not a number.
    static void ReadPoint(const std::string& text, double& freq, std::array<CQuorra::Triple, 4>& values);
    void ClampDefaultDevice();
    void Commit() noexcept;

    CQuorra* m_set;
    Staging m_staged;
};
