#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Forgetting what a session held: the bytes are overwritten where they lie before the value is
// emptied. Copies made from a value share its memory until one of them is changed, so the jobs
// and clients that still hold a copy lose the secret too; bytes that were never on the heap (a
// literal) are left as they are.
namespace vexora::secrets {

void wipe(QByteArray& bytes);
void wipe(QString& text);
void wipe(std::optional<QByteArray>& bytes);
void wipe(std::optional<QString>& text);

} // namespace vexora::secrets
