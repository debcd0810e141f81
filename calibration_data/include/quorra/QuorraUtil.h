#pragma once
// Loading a data set from a buffer or file of any known version (3.0 first,
// then by the first failure's code 3.1, 2.x or 4.0), storing it in a chosen
// version, and reading or writing whole files.

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>

#include "MorvaneDLLError.h"  // what every function here throws
#include "quorra/QuorraExport.h"

class CQuorra;

class QUORRA_API CQuorraUtil {
public:
    static constexpr std::size_t maxQorFileSize = 0x20000;     // version 2.x
    static constexpr std::size_t maxQorFileSizeV3 = 0x400000;  // versions 3.0 and 3.1
    static constexpr std::size_t maxQorFileSizeV4 = 0x400000;  // version 4.0

    CQuorraUtil() = default;
    CQuorraUtil(const CQuorraUtil&) = default;
    CQuorraUtil& operator=(const CQuorraUtil&);
    CQuorraUtil& operator=(CQuorraUtil&&);

    // Returns the (version, revision) pair of the buffer found.
    static std::tuple<char, char> LoadQorFromBuffer2(CQuorra& set, const std::string& buffer);
    static std::tuple<char, char> LoadQorFromBuffer2(CQuorra& set, const char* data, std::size_t size);
    static std::tuple<char, char> LoadQorFromFile2(CQuorra& set, const char* path);
    // Older forms: true when the set was read as version 3.0, false for 2.x.
    static bool LoadQorFromBuffer(CQuorra& set, const std::string& buffer, bool tryOtherVersion,
                                  bool asVersion3);
    static bool LoadQorFromBuffer(CQuorra& set, const char* data, std::size_t size, bool tryOtherVersion,
                                  bool asVersion3);
    static bool LoadQorFromFile(CQuorra& set, const char* path, bool tryOtherVersion, bool asVersion3);

    static void StoreQorToBuffer2(const CQuorra& set, std::string& buffer, char version, char revision);
    static std::size_t StoreQorToBuffer2(const CQuorra& set, char* data, std::size_t size, char version,
                                         char revision);
    static void StoreQorToBuffer(const CQuorra& set, std::string& buffer, bool asVersion3);
    static std::size_t StoreQorToBuffer(const CQuorra& set, char* data, std::size_t size, bool asVersion3);
    static void StoreQorToFile2(CQuorra& set, const char* path, char version, char revision);
    static void StoreQorToFile(CQuorra& set, const char* path, bool asVersion3);

    static void ReadFile(const char* path, std::string& content);
    static void WriteFile(const char* path, const std::string& content);
};
