// CSensorDB's dump members.

#include "dump/Dump.h"
#include "vellix/SensorDB.h"

#include <ostream>
#include <sstream>
#include <string>

// Every dump route runs through here, and it writes the parse time together with the data.
void CSensorDB::Write(std::ostream& os) const { vellix::WriteDatabaseDump(os, m_data, m_parseTime); }

// Gives the same text as operator<<, collected into a string.
std::string CSensorDB::Visualize() const {
    std::ostringstream text;
    Write(text);
    return text.str();
}

std::ostream& operator<<(std::ostream& os, const CSensorDB& db) {
    db.Write(os);
    return os;
}
