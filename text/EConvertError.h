// The conversion error raised when text does not hold a valid integer
// (rules items, port numbers). Its message is what the user reads.
#pragma once

#include <stdexcept>
#include <string>

class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};
