#pragma once

namespace vexora {

class MasterController;

// Logout's part in the transfers: every download entry forgets its file (back to not ready) and
// its key, downloads and sealing runs stop, uploads pause and forget their keys, the pairing's
// TLS material that the transfers use is dropped with its bytes overwritten, and then the
// transfer session ends (no job of it makes a folder or file again) and its folder is deleted.
void forgetTransfers(MasterController& session);

} // namespace vexora
