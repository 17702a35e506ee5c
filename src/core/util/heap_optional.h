#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace vexora {

// An optional value kept on the heap, for a large member that most owners leave empty: an empty
// one costs one pointer instead of the value's whole size. It reads and copies like
// std::optional (copies are deep, conversions implicit), so code written against std::optional
// keeps working.
template <typename T> class HeapOptional {
public:
    HeapOptional() = default;
    HeapOptional(std::nullopt_t) { }
    HeapOptional(const T& value)
        : value_(std::make_unique<T>(value))
    {
    }
    HeapOptional(T&& value)
        : value_(std::make_unique<T>(std::move(value)))
    {
    }
    HeapOptional(const std::optional<T>& value)
        : value_(value ? std::make_unique<T>(*value) : nullptr)
    {
    }
    HeapOptional(const HeapOptional& other)
        : value_(other ? std::make_unique<T>(*other) : nullptr)
    {
    }
    HeapOptional(HeapOptional&&) noexcept = default;
    ~HeapOptional() = default;

    HeapOptional& operator=(const HeapOptional& other)
    {
        if (this != &other) {
            value_ = other ? std::make_unique<T>(*other) : nullptr;
        }
        return *this;
    }
    HeapOptional& operator=(HeapOptional&&) noexcept = default;

    [[nodiscard]] bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    [[nodiscard]] const T& value() const
    {
        if (!value_) {
            throw std::bad_optional_access();
        }
        return *value_;
    }
    [[nodiscard]] T value_or(T fallback) const { return value_ ? *value_ : std::move(fallback); }
    void reset() { value_.reset(); }

    operator std::optional<T>() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

private:
    std::unique_ptr<T> value_;
};

} // namespace vexora
