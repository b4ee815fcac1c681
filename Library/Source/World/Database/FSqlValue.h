// A value bound to a "?" place of an SQL statement, or one cell of a result row: NULL, an
// integer, a real or a text. Statements never carry values inside their text.
#pragma once

#include "Utilities/FString.h"

#include <cstdint>

struct FSqlValue {
    enum Type : std::int32_t { k_null, k_integer, k_real, k_text };

    FSqlValue() = default;
    FSqlValue(std::int32_t value) : type(k_integer), integer(value) {}
    FSqlValue(std::int64_t value) : type(k_integer), integer(value) {}
    FSqlValue(bool value) : type(k_integer), integer(value ? 1 : 0) {}
    FSqlValue(FString value) : type(k_text), text(std::move(value)) {}
    FSqlValue(const char16_t* value) : type(k_text), text(value) {}
    static FSqlValue null() { return FSqlValue(); }
    static FSqlValue real(double value) {
        FSqlValue v;
        v.type = k_real;
        v.number = value;
        return v;
    }
    // The value as text: integers in decimal, NULL as the empty text.
    FString asText() const;

    bool operator==(const FSqlValue& other) const = default;

    Type type = k_null;
    std::int64_t integer = 0;
    double number = 0;
    FString text;
};
