/*
 * Reads cells by position, with the integer reader going through the text reader so that one range
 * check serves both.
 */
#include "World/Database/WorldResultSet.h"

#include <sstream>

FString FSqlValue::asText() const {
    switch (type) {
        case k_integer:
            return FString::fromAscii(std::to_string(integer));
        case k_real: {
            std::ostringstream out;
            // The default stream precision keeps six significant digits: 1234567.5 reads as
            // 1.23457e+06.
            out << number;
            return FString::fromAscii(out.str());
        }
        case k_text:
            return text;
        default:
            return FString();
    }
}

std::int32_t WorldResultSet::column(const char* name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == name) return static_cast<std::int32_t>(i);
    return -1;
}

FString WorldResultSet::text(std::size_t row, std::int32_t column) const {
    // The negative test precedes the cast, so the -1 of a missing column gives empty text.
    if (row >= rows.size() || column < 0 || static_cast<std::size_t>(column) >= rows[row].size()) return FString();
    return rows[row][static_cast<std::size_t>(column)].asText();
}

std::int32_t WorldResultSet::integer(std::size_t row, std::int32_t column) const {
    return stringToInt(text(row, column).toAsciiString().c_str());
}
