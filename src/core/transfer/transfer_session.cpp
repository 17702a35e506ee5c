#include "transfer/transfer_session.h"

#include "session/master_controller.h"
#include "transfer/download_register.h"
#include "transfer/transfer_paths.h"
#include "transfer/upload_register_entry.h"

#include <sodium.h>

namespace vexora {

namespace {

// Overwrites the bytes where they are held. Copies made from them share that memory, so the
// jobs and clients of the ended pairing lose them too; bytes not on the heap were never ours.
void wipe(QByteArray& bytes)
{
    if (bytes.data_ptr().isMutable()) {
        sodium_memzero(const_cast<char*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    }
    bytes.clear();
}

void wipe(VXTLSInfo& tlsInfo)
{
    wipe(tlsInfo.privateKey);
    wipe(tlsInfo.certificateChain);
    wipe(tlsInfo.trustedCertificates);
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
