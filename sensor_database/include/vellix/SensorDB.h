#pragma once
// CSensorDB: reads one sensor database file, keeps the sensors that match the
// caller's selection and hands out the records. Every failure leaves as a
// thrown MorvaneDLLError.

#include "MorvaneDLLError.h"  // what every function here throws
#include "vellix/SensorRecords.h"
#include "vellix/VellixExport.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace suite {
class MappedFile;
}

class VELLIX_API CSensorDB {
public:
    using MessageCallback = std::function<void(const std::string&)>;

    // Maps the file; the data keep their defaults until Parse.
    explicit CSensorDB(const char* path);
    // Maps the file, then parses it with the given selection.
    CSensorDB(const char* path, const std::function<void(const std::string&)>& messageCallback,
              const char* name, const char* stocknumber, const char* attribute, bool useRegex);
    // Copies share the mapping of the file.
    CSensorDB(const CSensorDB& other);
    CSensorDB& operator=(const CSensorDB& other);
    virtual ~CSensorDB();

    void Parse(const std::function<void(const std::string&)>& messageCallback, const char* name,
               const char* stocknumber, const char* attribute, bool useRegex);

    // Inserts a default template when the key is not in the map.
    const ddt_def_t& GetDeviceDescriptorTemplate(const std::string& key);
    std::map<std::string, ddt_def_t>& GetDeviceDescriptorTemplateMap();
    const std::string& GetSensorDBDate() const;
    int GetSensorDBFormat() const;
    const sensor_data_t& GetSensorData() const;
    const std::vector<sensor_data_t>& GetSensorDataVector() const;

    // The dump: summary lines, the document of all records and, when more
    // than one sensor was kept, a caution frame. Lines end in CR LF.
    void Write(std::ostream& os) const;
    std::string Visualize() const;

private:
    std::shared_ptr<const suite::MappedFile> m_mappedFile;
    sensordb_data_t m_data;
    double m_parseTime = 0.0;  // seconds taken by the last Parse
};

VELLIX_API std::ostream& operator<<(std::ostream& os, const CSensorDB& db);
