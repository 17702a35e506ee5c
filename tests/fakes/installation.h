#pragma once

#include <memory>
#include <utility>

namespace vexora::test {

// Installs a fresh T as the process's object while it lives, then removes it again.
template <typename T> class Installation {
public:
    template <typename... Args> explicit Installation(Args&&... args)
    {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        object_ = owned.get();
        T::install(std::move(owned));
    }
    ~Installation() { T::install(nullptr); }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    T& operator*() const { return *object_; }
    T* operator->() const { return object_; }

private:
    T* object_ = nullptr;
};

} // namespace vexora::test
