#pragma once

#include <QString>

#include <exception>

// The text a page shows for a failure: an ApiException's message as it is, any other
// exception's text, and "Не удалось загрузить данные" when there is nothing better to say.
[[nodiscard]] QString failureMessage(const std::exception_ptr &failure);
