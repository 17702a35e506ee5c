#pragma once

namespace vexora {

class MasterController;

// Logout's part in the transfers: every download entry forgets its file (back to not ready),
// downloads and sealing runs stop and uploads pause, the pairing's TLS material that the
// transfers use is dropped with its bytes overwritten, and then the transfer folder is deleted.
void forgetTransfers(MasterController& session);

} // namespace vexora
