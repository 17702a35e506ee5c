#pragma once

#include <QtGlobal>

#include <memory>

namespace vexora {

// The process's one object of a kind T, for the few places where the behaviour itself names it.
// main installs the production object at start and removes it at the end; every test and
// benchmark installs its own, so none of them runs on the wall clock by accident. Reaching for
// an object nobody installed is a programming error: a debug build stops at the assertion, a
// release build goes on with T::makeInert() (made once; it logs one line and holds no link, no
// moving clock and no server) rather than crash.
template <typename T> class Installable {
public:
    [[nodiscard]] static T& instance()
    {
        if (T* object = slot().get()) {
            return *object;
        }
        Q_ASSERT_X(false, Q_FUNC_INFO, "used before it was installed");
        static const std::unique_ptr<T> inert = T::makeInert();
        return *inert;
    }

    // Replaces the installed object, destroying the one before; nullptr removes it.
    static void install(std::unique_ptr<T> object) { slot() = std::move(object); }

protected:
    Installable() = default;
    ~Installable() = default;

private:
    static std::unique_ptr<T>& slot()
    {
        static std::unique_ptr<T> object;
        return object;
    }
};

} // namespace vexora
