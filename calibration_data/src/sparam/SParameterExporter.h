#pragma once
// Writes the S-parameter part of a data set (correction flags, default
// device, every device with its frequency points) as an exchange document.

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>

#include "quorra/Quorra.h"
#include "sparam/SParameterCommon.h"

class SParameterExporter : public SParameterCommon {
public:
    explicit SParameterExporter(const CQuorra& set);
    ~SParameterExporter() override;

    // Builds the document and writes it to the stream, one tab per level.
    // Throws the tree's and the writer's own exceptions.
    void Export(std::ostream& out);

private:
    Tree& PutRoot();
    void PutDevice(Tree& root, std::size_t index, const CQuorra::SParaDevice& device);
    // One "cp" line: 13 right-aligned 16-character fields, each followed by
    // one blank, under the columns of the header comment.
    static std::string PointLine(double freq, const std::array<CQuorra::Triple, 4>& values);

    const CQuorra* m_set;
};
