#pragma once

// C++
#include <optional>
#include <utility>
#include <variant>

// Qt
#include <QString>

namespace tessaline {

// Why something asked for was not done: the message the user reads and, where a numbered step
// tells it, that step's number. The core reports its refusals and failures as such values;
// exceptions stay inside guarded steps.
struct Failure
{
    QString message;
    int step = 0;
};

// A value, or the failure that kept it from being made.
template <typename T>
class Expected
{
public:
    Expected(T value) : m_held(std::move(value)) {}
    Expected(Failure failure) : m_held(std::move(failure)) {}

    explicit operator bool() const { return std::holds_alternative<T>(m_held); }
    T& operator*() { return std::get<T>(m_held); }
    const T& operator*() const { return std::get<T>(m_held); }
    T* operator->() { return &std::get<T>(m_held); }
    const T* operator->() const { return &std::get<T>(m_held); }
    const Failure& failure() const { return std::get<Failure>(m_held); }

private:
    std::variant<T, Failure> m_held;
};

} // namespace tessaline
