#include "transfer/transfer_session.h"

#include "session/master_controller.h"
#include "transfer/download_register.h"
#include "transfer/transfer_paths.h"
#include "transfer/upload_register_entry.h"
#include "util/secrets.h"

namespace vexora {

namespace {

void wipe(VXTLSInfo& tlsInfo)
{
    secrets::wipe(tlsInfo.privateKey);
    secrets::wipe(tlsInfo.certificateChain);
    secrets::wipe(tlsInfo.trustedCertificates);
}

} // namespace

void forgetTransfers(MasterController& session)
{
    // Workers first: none may still read the material or write into the folder.
    DownloadRegister::instance().forgetFiles();
    UploadRegisterEntry::abortAll();
    if (session.tlsInfo) {
        wipe(*session.tlsInfo);
        session.tlsInfo.reset();
    }
    removeTransferFolder();
}

} // namespace vexora
