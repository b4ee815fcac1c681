// WorldResultSet: the rows of one SQL statement in the order the database returns them, one cell
// per result column. Readers take every cell as text (integers in decimal, NULL as the empty
// text) and read integers from it; the template copy keeps the cells' own types. Made by the
// SQL service, read by the query that asked for it, on one thread.
#pragma once

#include "Utilities/FString.h"
#include "World/Database/FSqlValue.h"

#include <cstdint>
#include <string>
#include <vector>

class WorldResultSet {
public:
    using Row = std::vector<FSqlValue>;

    // The index of a column by name, -1 when there is none.
    std::int32_t column(const char* name) const;
    // A cell as text (empty for NULL or outside the rows) and as a decimal integer (0 when it
    // holds no digits).
    FString text(std::size_t row, std::int32_t column) const;
    std::int32_t integer(std::size_t row, std::int32_t column) const;

    std::vector<std::string> columns;
    std::vector<Row> rows;
};
