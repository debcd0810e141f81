#pragma once
// Names of the sensor's states, error codes and SCPI parameters, a queue of
// reply blocks, and the decoder that turns reply blocks into text lines.

#include <cstdint>
#include <list>
#include <string>

#include "CFormat.h"
#include "CUserList.h"
#include "IO_BLOCK.h"

class CZulFormat {
public:
    static constexpr int kMaxPieceLength = 499;

    CZulFormat() = default;
    virtual ~CZulFormat();

    // "UNKNOWN STAT" / "UNKNOWN ERROR" for codes without a name.
    static const char* GetStateName(unsigned code);
    static const char* GetErrorName(unsigned code);
    // The SCPI long form of a parameter, or nullptr when it has none. The
    // answer points into a constant table that lives as long as the program.
    static const char* GetParamName(std::uint8_t group, std::uint8_t parameter);

    // For a command response: true and "Operation successful !" when the
    // error byte is 0, else false and the error's name.
    static bool GetResultText(const IO_BLOCK& block, std::string& text);

    // Appends the blocks to the block queue; the block count becomes n.
    bool SetBlocks(const IO_BLOCK* blocks, int n);
    int GetBlockCount() const { return m_blockCount; }
    CUserList<IO_BLOCK>& GetBlockQueue() { return m_blockQueue; }

    // Formats one text piece (at most 499 characters, "C" locale).
    void AddText(const char* format, ...) CONSOLE_PRINTF_FORMAT(2, 3);
    // Joins all pieces in order and removes them; answers the length.
    int GetText(std::string& text);

private:
    CUserList<IO_BLOCK> m_blockQueue;
    std::list<std::string> m_pieces;
    int m_blockCount = 0;
};

class CZulBlockDecode : public CZulFormat {
public:
    bool Decode(const IO_BLOCK* blocks, unsigned n);
    // One text line ending in "\r\n" for the block.
    void DecodeBlock(const IO_BLOCK& block);

private:
    void AddCommandPiece(const IO_BLOCK& block);
};
