#pragma once

#include <exception>

// Ends an operation whose owner was destroyed while it waited. Nothing of the owner is touched
// after it is thrown; fire-and-forget tasks end with it quietly.
class OperationCancelled : public std::exception
{
public:
    [[nodiscard]] const char *what() const noexcept override { return "operation cancelled"; }
};
