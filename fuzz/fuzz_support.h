#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vexora::fuzz {

// Bad input is logged in one line and dropped; at millions of inputs the lines only cost time.
inline void silenceLog(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// Once per process: the lines are silenced, and a QCoreApplication exists when `withApp` (for
// queued change streams that must be delivered between inputs).
inline void setUp(bool withApp)
{
    qInstallMessageHandler(silenceLog);
    if (withApp && QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = { name, nullptr };
        new QCoreApplication(argc, argv); // lives as long as the process
    }
}

// The input's bytes, copied (QByteArray::fromRawData would keep pointing into libFuzzer's buffer).
inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A broken promise of the code under test: stops the run so libFuzzer keeps the input.
inline void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace vexora::fuzz
