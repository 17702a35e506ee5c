/*
 * Exercises the upload dialog of a conversation, first through its pure rules and then end to end
 * against a local object server. Table-driven slots check how decideUploadDialog and enterAction
 * map each numeric state and failure to texts, Enter handling and closing rules, and how pasted or
 * dropped content is classified. The later slots share one server world started in initTestCase,
 * plus a fresh SessionFixture and contact conversation built in init and released in cleanup. Each
 * of them picks a file into an UploadDialogController, drives it through sealing, upload and send,
 * and reads the outcome back from the session's sent commands and the server's stored object.
 */
#include "object_server_process.h"
#include "transfer_test_files.h"

#include "fakes/installation.h"
#include "fakes/session_fixture.h"
#include "media/content_checks.h"
#include "media/file_sends.h"
#include "media/pick_file.h"
#include "media/upload_dialog_controller.h"
#include "pages/master_page_controller.h"
#include "rules/file_kinds.h"
#include "rules/upload_dialog.h"
#include "shell/shell_services.h"
#include "transfer/download_register.h"
#include "transfer/file_keystream.h"
#include "transfer/upload_register_entry.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <memory>

using namespace vexora;
using namespace vexora::test;
using namespace vexora::testing;
using namespace std::chrono_literals;

namespace {

// Wall-clock limit in milliseconds for each QTRY wait or signal wait on sealing, uploading or
// sending, as opposed to the session's virtual clock that slots advance by hand.
constexpr int transferTimeoutMs = 60'000;

} // namespace

// Registered so these enums can serve as QTest data columns and be read back with QFETCH and
// QTEST.
Q_DECLARE_METATYPE(vexora::UploadFailure)
Q_DECLARE_METATYPE(vexora::PastedContent)
Q_DECLARE_METATYPE(vexora::EscapeAction)

class TestUploadDialog : public QObject {
    Q_OBJECT

private:
    // One object server for all slots, started in initTestCase and stopped in cleanupTestCase; it
    // also supplies the TLS client identity and the temporary path that pasted images go to.
    ObjectServerWorld world_;
    // Its sent signal marks a finished send; slots spy on it through operator*.
    test::Installation<FileSends> fileSends_;
    // Rebuilt in init for every slot, so each slot starts with its own sent log, clock and links.
    std::unique_ptr<SessionFixture> session_;
    // Contact conversation created in init that every dialog uploads into; cleanup drops it before
    // the session.
    ConversationPtr conversation_;
    // Shared by all slots, so a second write under the same name replaces the earlier file.
    QTemporaryDir files_;

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = files_.filePath(name);
        // Returns an empty string when writeFile fails, so a caller gets no path rather than a
        // path to a file that was never written.
        return writeFile(path, bytes) ? path : QString();
    }

    [[nodiscard]] QList<NewMessage> sentMessages() const
    {
        QList<NewMessage> result;
        for (const auto& sent : session_->sent()) {
            // Only sent commands of type 4 are parsed as NewMessage; every other command in the
            // sent log is skipped.
            if (sent.type == 4) {
                result.append(SessionFixture::parse<NewMessage>(sent.command));
            }
        }
        return result;
    }

    // A dialog of the open conversation holding `path`, uploading to the test's server.
    std::unique_ptr<UploadDialogController> dialogFor(const QString& path, int kind)
    {
        auto dialog = std::make_unique<UploadDialogController>();
        // The conversation uid is passed as a dynamic property, and both it and the server URL are
        // set before pick opens the dialog on the file with the given kind.
        dialog->setProperty("conversationUid", conversation_->uid);
        dialog->setObjectServerUrl(world_.server().baseUrl());
        dialog->pick(QUrl::fromLocalFile(path), kind);
        return dialog;
    }

private slots:
    // Rows pair a numeric upload state and failure with the view expected from decideUploadDialog
    // and the key handling expected from enterAction. Negative states go with the sealing and
    // upload failures. Unreadable keeps state 0, yet it shows an error, offers no primary action
    // and still lets an outside click close.
    void dialogStates_data()
    {
        QTest::addColumn<qint64>("state");
        QTest::addColumn<UploadFailure>("failure");
        QTest::addColumn<QString>("progressText");
        QTest::addColumn<QString>("primaryText");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("enter");
        QTest::addColumn<bool>("outsideCloses");
        QTest::addColumn<EscapeAction>("escape");
        using F = UploadFailure;
        using E = EnterAction;
        const auto close = EscapeAction::Close;
        const auto ask = EscapeAction::AskDiscard;
        QTest::newRow("picked") << qint64(0) << F::None << QString() << u"Upload"_qs << false << int(E::Upload) << true
                                << close;
        QTest::newRow("sealing") << qint64(1) << F::None << u"Encrypting ..."_qs << QString() << false << int(E::None)
                                 << false << ask;
        QTest::newRow("sealed") << qint64(2) << F::None << QString() << QString() << false << int(E::None) << false
                                << ask;
        QTest::newRow("uploading") << qint64(3) << F::None << u"Uploading ..."_qs << QString() << false << int(E::None)
                                   << false << ask;
        QTest::newRow("uploaded") << qint64(4) << F::None << QString() << u"Send"_qs << false << int(E::Send) << false
                                  << ask;
        QTest::newRow("sealing failed") << qint64(-1) << F::Sealing << QString() << QString() << true << int(E::None)
                                        << false << close;
        QTest::newRow("upload failed") << qint64(-2) << F::Upload << QString() << QString() << true << int(E::None)
                                       << false << close;
        QTest::newRow("unreadable") << qint64(0) << F::Unreadable << QString() << QString() << true << int(E::None)
                                    << true << close;
    }

    void dialogStates()
    {
        QFETCH(qint64, state);
        QFETCH(UploadFailure, failure);
        // The two middle arguments are fixed at 40 and 60 for every row, so only the state and the
        // failure vary between rows.
        const UploadDialogView view = decideUploadDialog(state, 40, 60, failure);
        QTEST(view.progressText, "progressText");
        QTEST(view.primaryText, "primaryText");
        QTEST(!view.errorText.isEmpty(), "error");
        // Whichever row produced it, an error text must fit on a single line.
        QVERIFY(!view.errorText.contains(u'\n'));
        QTEST(int(enterAction(state, failure)), "enter");
        QTEST(view.outsideClickCloses, "outsideCloses");
        QTEST(view.escape, "escape");
    }

    void captionAndOutsideFiles()
    {
        // A caption of blanks only becomes no caption at all; any other caption is trimmed at both
        // ends.
        QCOMPARE(captionToSend(u"   "_qs), std::nullopt);
        QCOMPARE(captionToSend(u"  look  "_qs), std::optional<QString>(u"look"_qs));
        // The photo kind 0 takes no caption, while kinds 1 and 4 allow 100; the photo dialog below
        // reports the same zero limit.
        QCOMPARE(captionLimit(0), 0);
        QCOMPARE(captionLimit(1), 100);
        QCOMPARE(captionLimit(4), 100);

        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // Saved under a name with no extension, so only its content can mark it as kind 0.
        const QString png = files_.filePath(u"no-extension"_qs);
        QVERIFY(picture.save(png, "PNG"));
        QCOMPARE(kindOfOutsideFile(png), 0); // known by its content, not by its name
        // The upper-case extension still gives kind 1, even though the bytes are not a video.
        QCOMPARE(kindOfOutsideFile(write(u"clip.MOV"_qs, "not really")), 1);
        QCOMPARE(kindOfOutsideFile(write(u"notes.txt"_qs, "text")), 4);

        // Only a single existing file passes; a folder, the same file twice, an empty list and a
        // missing path each yield a refusal.
        QCOMPARE(refusalOfOutsideFiles({ png }), std::nullopt);
        QVERIFY(refusalOfOutsideFiles({ files_.path() }).has_value()); // a folder
        QVERIFY(refusalOfOutsideFiles({ png, png }).has_value());
        QVERIFY(refusalOfOutsideFiles({}).has_value());
        QVERIFY(refusalOfOutsideFiles({ files_.filePath(u"missing"_qs) }).has_value());
    }

    // --- Against phone-sim's object server, with the session on virtual time ---

    void initTestCase()
    {
        QVERIFY(files_.isValid());
        // If the server cannot start, every slot is aborted, with the world's error text as the
        // failure message.
        QVERIFY2(world_.start(), qPrintable(world_.error()));
    }

    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        // Each slot runs on a session activated through activateUnsealed that uses the server's
        // client certificate for TLS.
        session_->activateUnsealed();
        session_->controller->tlsInfo = world_.pki().client();
        // Clears what the session's last link had already published, so later checks see only this
        // slot's traffic.
        session_->links.last->published.clear();
        conversation_ = Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
    }

    void cleanup()
    {
        // The conversation is dropped before the session it was created under.
        conversation_.reset();
        session_.reset();
    }

    void cleanupTestCase() { world_.stop(); }

    void sizeLimitIsOneHundredFiftyMebibytes()
    {
        // The file starts empty; resize then sets its size, first exactly to maximumUploadSize and
        // then to one byte over.
        const QString path = write(u"big.bin"_qs, QByteArray());
        QFile file(path);
        QVERIFY(file.resize(maximumUploadSize)); // sparse: nothing is written
        UploadDialogController dialog;
        QSignalSpy refused(&dialog, &UploadDialogController::sizeRefused);
        QSignalSpy opened(&dialog, &UploadDialogController::opened);
        // At exactly the limit the pick opens the dialog.
        dialog.pick(QUrl::fromLocalFile(path), 4);
        QCOMPARE(opened.size(), 1);
        QVERIFY(file.resize(maximumUploadSize + 1));
        // One byte over, the pick emits sizeRefused and does not open the dialog.
        dialog.pick(QUrl::fromLocalFile(path), 4);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(opened.size(), 1);
        dialog.pick(QUrl::fromLocalFile(path), 2); // not a kind the menu offers
        // With kind 2 neither signal fires, so the sum stays at the two signals seen so far.
        QCOMPARE(opened.size() + refused.size(), 2);
    }

    // The alert names the limit the picker enforces, in the words the user has always seen.
    void theSizeAlertNamesTheLimit()
    {
        QCOMPARE(uploadLimitText(), u"Maximum file size supported is 150 MB"_qs);
        // Takes the second-to-last space-separated word, the number, so the check holds only if
        // maximumUploadSize is 150 × 1024 × 1024 = 157,286,400 bytes.
        const qint64 namedMebibytes = uploadLimitText().section(u' ', -2, -2).toLongLong();
        QCOMPARE(namedMebibytes * 1024 * 1024, maximumUploadSize);
    }

    void documentIsSealedUploadedAndSentAsTheSameBytes()
    {
        // 300 KiB plus 5 bytes is 307,205 bytes; divided by 1024 that is 300.0049, which
        // detailText shows as 300.00 KB.
        const QByteArray plain = randomBytes(300 * 1024 + 5);
        auto dialog = dialogFor(write(u"minutes.docx"_qs, plain), 4);
        QCOMPARE(dialog->primaryText(), u"Upload"_qs);
        QCOMPARE(dialog->detailText(), u"300.00 KB  DOCX"_qs);
        QVERIFY(dialog->enterPressed(u"ignored while uploading"_qs)); // Enter acts as "Upload"
        QVERIFY(dialog->entry()->state == UploadRegisterEntry::Sealing);
        QVERIFY(!dialog->enterPressed(u"x"_qs)); // nothing while sealing

        QSignalSpy closed(dialog.get(), &UploadDialogController::closeRequested);
        QSignalSpy sent(&*fileSends_, &FileSends::sent);
        // The primary button turning to Send marks the end of sealing and uploading.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->primaryText(), u"Send"_qs, transferTimeoutMs);
        // A reply is set just before sending, to check that the send clears it.
        conversation_->setReplyMessage(Message::create(u"quoted"_qs, 1));
        // The caption is padded with blanks, and the message below must carry it trimmed.
        QVERIFY(dialog->enterPressed(u"  the minutes  "_qs));
        QCOMPARE(closed.size(), 1);
        // closeRequested has already fired on Enter, while FileSends::sent only arrives once the
        // send completes.
        QVERIFY(sent.wait(transferTimeoutMs));
        QVERIFY(!conversation_->replyMessage); // the reply ended with the send

        // Moves the session's virtual clock on, so that whatever it schedules within four seconds
        // has run before the sent log is read.
        session_->clock.advance(4s);
        const QList<NewMessage> messages = sentMessages();
        QCOMPARE(messages.size(), 1);
        const auto& file = messages.first().richmessage().filedata();
        QCOMPARE(file.caption(), std::string("the minutes"));
        QCOMPARE(file.filename(), std::string("minutes.docx"));
        // The dialog's kind 4 travels as the message's filetype.
        QCOMPARE(file.filetype(), 4u);
        QVERIFY(!file.has_thumbnail());
        // The phone's side: the object, fetched and unsealed with the message's key, is the file.
        const QByteArray sealed = readFile(world_.server().objectPath(QString::fromStdString(file.mediaurl())));
        // Rebuilds the keystream from the message's key and nonce and runs it over the stored
        // object; the result must match the random plaintext byte for byte.
        FileKeystream stream(
            QByteArray::fromStdString(file.fileencryptionkey()), QByteArray::fromStdString(file.filenonce()));
        QCOMPARE(stream.encipher(sealed, true), plain);
    }

    // The preview is made after "Send", while the user may already be elsewhere.
    void photoIsSentWithItsSmallPreview()
    {
        // The 600×400 picture has a 3:2 shape, and the 30×20 preview checked below keeps that
        // shape.
        QImage picture(600, 400, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString path = files_.filePath(u"blue.png"_qs);
        QVERIFY(picture.save(path, "PNG"));
        auto dialog = dialogFor(path, 0);
        QVERIFY(dialog->isPhoto());
        QCOMPARE(dialog->captionLimit(), 0);
        // With an empty caption, primary starts the upload, as Enter does in the picked state.
        dialog->primary(QString());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->primaryText(), u"Send"_qs, transferTimeoutMs);
        QSignalSpy sent(&*fileSends_, &FileSends::sent);
        // A caption of blanks only, so the message goes out with no caption.
        dialog->primary(u"   "_qs);
        dialog.reset(); // the user opened another chat at once: the page and its dialog are gone
        QVERIFY(sent.wait(transferTimeoutMs));
        // The first argument of sent is the conversation uid, which still names the right chat
        // after the dialog is destroyed.
        QCOMPARE(sent.first().first().toString(), conversation_->uid);
        session_->clock.advance(4s);
        const QList<NewMessage> messages = sentMessages();
        QCOMPARE(messages.size(), 1);
        const auto& file = messages.first().richmessage().filedata();
        QVERIFY(!file.has_caption()); // blanks only: no caption
        const QImage preview = QImage::fromData(QByteArray::fromStdString(file.thumbnail()));
        QCOMPARE(preview.size(), QSize(30, 20));
    }

    void cancelWhileUploadingSendsNothing()
    {
        auto dialog = dialogFor(write(u"held.bin"_qs, randomBytes(64 * 1024)), 4);
        // The server holds the PATCH until released: the upload cannot end before it is seen.
        dialog->entry()->sealedName = u"hold-patch"_qs;
        // Releases held PATCHes even when a check fails midway, so no later slot finds a request
        // still held.
        auto releaseOnFailure = qScopeGuard([this] { world_.server().releaseHeldPatches(); });
        dialog->primary(QString());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->entry()->state == UploadRegisterEntry::Uploading, transferTimeoutMs);
        // Waits until the server really holds the PATCH, so that cancel hits an upload in flight.
        QTRY_VERIFY_WITH_TIMEOUT(world_.server().holdsPatch(), transferTimeoutMs);
        QCOMPARE(dialog->progressText(), u"Uploading ..."_qs);
        QSignalSpy closed(dialog.get(), &UploadDialogController::closeRequested);
        dialog->cancel();
        QCOMPARE(closed.size(), 1);
        // The TUS client may not exist yet; if it does, it must be idle after cancel.
        QVERIFY(!dialog->entry()->tusClient() || !dialog->entry()->tusClient()->isBusy());
        // Were the PATCH still alive, its answer would now complete the upload.
        world_.server().releaseHeldPatches();
        // Lets the released answer be delivered, then moves virtual time a minute on; no message
        // may go out and the conversation must stay empty.
        QCoreApplication::processEvents();
        session_->clock.advance(60s);
        QVERIFY(sentMessages().isEmpty());
        QCOMPARE(conversation_->messageCount(), 0);
    }

    // Logout from the main menu while the server holds the upload's PATCH open: the upload ends
    // with the session, and nothing of it is written, sent or offered for sending afterwards.
    void logoutWhileUploadingEndsTheUploadForGood()
    {
        // What the main screen's logout reaches besides the session.
        ShellServices::install(std::make_unique<ShellServices>(
            session_->clock, ShellServices::QrRequester {}, ShellServices::UrlOpener {}));
        DownloadRegister::install(std::make_unique<DownloadRegister>());
        ContentChecks::install(std::make_unique<ContentChecks>());
        // Uninstalls, in the reverse order of installation, on every exit from the slot, so no
        // later slot sees these services.
        auto uninstall = qScopeGuard([] {
            ContentChecks::install(nullptr);
            DownloadRegister::install(nullptr);
            ShellServices::install(nullptr);
        });
        auto dialog = dialogFor(write(u"held-at-logout.bin"_qs, QByteArray(64 * 1024, 'x')), 4);
        dialog->entry()->sealedName = u"hold-patch"_qs;
        auto releaseOnFailure = qScopeGuard([this] { world_.server().releaseHeldPatches(); });
        dialog->primary(QString());
        QTRY_VERIFY_WITH_TIMEOUT(world_.server().holdsPatch(), transferTimeoutMs);
        // The sealed file's path is kept before logout, because its folder must be gone
        // afterwards.
        const QString sealed = dialog->entry()->sealedPath;
        QVERIFY(QFile::exists(sealed));
        QVERIFY(sentMessages().isEmpty());

        // Drives logout through the main page's menu choice, with the same text that menuItems
        // offers.
        MasterPageController().choiceAction(u"Logout"_qs);
        // Logout removes the whole folder that held the sealed file, not just the file.
        QVERIFY(!QFileInfo::exists(QFileInfo(sealed).absolutePath()));
        // Once the server has seen the connection go, no answer to the PATCH can reach us.
        QTRY_VERIFY_WITH_TIMEOUT(world_.server().droppedHeldPatch(), transferTimeoutMs);
        // Released only after the server has seen the connection drop, so the answer has nowhere
        // to go.
        world_.server().releaseHeldPatches();
        // Unlike in the cancel slot, the TUS client must exist here, because the server held one
        // of its PATCHes.
        QVERIFY(!dialog->entry()->tusClient()->isBusy());
        session_->clock.advance(60s); // whatever the upload or the session might retry is due
        QCoreApplication::processEvents();

        QVERIFY(dialog->entry()->state != UploadRegisterEntry::Uploaded);
        QVERIFY(dialog->primaryText() != u"Send"_qs);
        QVERIFY(!dialog->enterPressed(QString()));
        // links.made stays at 1, so logout opened no new link.
        QCOMPARE(session_->links.made, 1); // no link: nothing can reach the phone
        QVERIFY(!QFileInfo::exists(QFileInfo(sealed).absolutePath()));
    }

    void failedUploadSaysSoAndOffersOnlyCancel()
    {
        // Built by hand instead of with dialogFor, to point the upload at a port with no listener.
        auto dialog = std::make_unique<UploadDialogController>();
        dialog->setProperty("conversationUid", conversation_->uid);
        dialog->setObjectServerUrl(QUrl(u"https://127.0.0.1:1/"_qs)); // nobody listens there
        dialog->pick(QUrl::fromLocalFile(write(u"unsent.txt"_qs, "never arrives")), 4);
        dialog->primary(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->errorText().isEmpty(), transferTimeoutMs);
        // The error names the step that failed, so it starts with "Uploading".
        QVERIFY(dialog->errorText().startsWith(u"Uploading"_qs));
        QVERIFY(dialog->primaryText().isEmpty());
        QVERIFY(!dialog->enterPressed(QString()));
        session_->clock.advance(60s);
        QVERIFY(sentMessages().isEmpty());
    }

    // Rows show that any text format wins over an image. Local file URLs yield Files even when
    // plain text comes with them, while a web URL with text yields Text.
    void pasteTakesTextWheneverThereIsText_data()
    {
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<PastedContent>("expected");
        QTest::newRow("text and an image (spreadsheet cells)")
            << QStringList { u"text/plain"_qs, u"text/html"_qs, u"image/png"_qs } << PastedContent::Text;
        QTest::newRow("formatted text and an image")
            << QStringList { u"text/html"_qs, u"image/png"_qs } << PastedContent::Text;
        QTest::newRow("an image alone") << QStringList { u"image/png"_qs } << PastedContent::Image;
        QTest::newRow("copied files with their paths as text")
            << QStringList { u"text/uri-list"_qs, u"text/plain"_qs } << PastedContent::Files;
        QTest::newRow("a web address") << QStringList { u"remote-uri"_qs, u"text/plain"_qs } << PastedContent::Text;
        QTest::newRow("nothing we take") << QStringList { u"application/x-other"_qs } << PastedContent::Nothing;
    }
    void pasteTakesTextWheneverThereIsText()
    {
        QFETCH(QStringList, formats);
        QFETCH(PastedContent, expected);
        QMimeData data;
        // Three names are pseudo formats: text/uri-list sets a local file URL, remote-uri a web
        // URL and image/png real image data. Any other name is set with the bytes "cells".
        for (const QString& format : formats) {
            if (format == u"text/uri-list"_qs) {
                data.setUrls({ QUrl::fromLocalFile(write(u"notes.txt"_qs, "text")) });
            } else if (format == u"remote-uri"_qs) {
                data.setUrls({ QUrl(u"https://example.org/a.png"_qs) });
            } else if (format == u"image/png"_qs) {
                QImage picture(4, 4, QImage::Format_RGB32);
                picture.fill(Qt::red);
                data.setImageData(picture);
            } else {
                data.setData(format, "cells");
            }
        }
        QCOMPARE(pastedContent(data), expected);
    }

    void dropsAndPastesOpenTheDialogWithTheFilesKind()
    {
        UploadDialogController dialog;
        QSignalSpy opened(&dialog, &UploadDialogController::opened);
        QSignalSpy refused(&dialog, &UploadDialogController::refused);
        const QString clip = write(u"clip.mov"_qs, "moving pictures");
        // A dropped .mov opens as kind 1 with the video title.
        dialog.dropFiles({ QUrl::fromLocalFile(clip) });
        QCOMPARE(opened.size(), 1);
        QCOMPARE(dialog.kind(), 1);
        QCOMPARE(dialog.title(), u"Upload video"_qs);

        // Two files, a folder and a web URL are each refused, and the dialog opened before is left
        // as it was.
        dialog.dropFiles({ QUrl::fromLocalFile(clip), QUrl::fromLocalFile(clip) });
        dialog.dropFiles({ QUrl::fromLocalFile(files_.path()) });
        dialog.dropFiles({ QUrl(u"https://example.org/a.png"_qs) });
        QCOMPARE(refused.size(), 3);
        QCOMPARE(opened.size(), 1);

        // A copied image is written to the transfer folder and sent as a photo.
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::green);
        // Sets the system clipboard; paste then writes the image under the world's temporary path
        // and opens it as kind 0.
        QGuiApplication::clipboard()->setImage(picture);
        QVERIFY(dialog.paste());
        QCOMPARE(opened.size(), 2);
        QCOMPARE(dialog.kind(), 0);
        // Both the canonical and the plain form of the temporary path are accepted, because the
        // two differ when that path goes through a symbolic link.
        QVERIFY(dialog.entry()->file.startsWith(QDir(world_.tempPath()).canonicalPath())
            || dialog.entry()->file.startsWith(world_.tempPath()));
        QCOMPARE(QImage(dialog.entry()->file).size(), QSize(8, 6));

        // A copied file goes the way of a dropped one; plain text is left to the text field.
        auto* copied = new QMimeData;
        copied->setUrls({ QUrl::fromLocalFile(write(u"notes.txt"_qs, "text")) });
        // The clipboard takes ownership of the QMimeData, so the test never deletes it.
        QGuiApplication::clipboard()->setMimeData(copied);
        QVERIFY(dialog.paste());
        QCOMPARE(dialog.kind(), 4);
        // Plain text alone makes paste return false and opens nothing.
        QGuiApplication::clipboard()->setText(u"just words"_qs);
        QVERIFY(!dialog.paste());
        // Text together with an image, as spreadsheet cells copy, also counts as text, so opened
        // stays at 3.
        auto* cells = new QMimeData;
        cells->setText(u"12\t14"_qs);
        cells->setImageData(picture);
        QGuiApplication::clipboard()->setMimeData(cells);
        QVERIFY(!dialog.paste());
        QCOMPARE(opened.size(), 3);
    }

    void fileGoneBeforeSealingEndsInOneLine()
    {
        const QString path = write(u"vanishing.txt"_qs, "soon gone");
        auto dialog = dialogFor(path, 4);
        // The file is removed after pick but before primary. Reading fails at once, so the error
        // is set without any wait and the state stays Picked.
        QVERIFY(QFile::remove(path));
        dialog->primary(QString());
        QVERIFY(!dialog->errorText().isEmpty());
        QVERIFY(dialog->primaryText().isEmpty()); // only "Cancel" is left
        QCOMPARE(dialog->entry()->state, qint64(UploadRegisterEntry::Picked));
        session_->clock.advance(60s);
        QVERIFY(sentMessages().isEmpty());
    }
};

// Unlike the GUI-less suites, this builds a GUI application object, which the clipboard and image
// checks need.
QTEST_MAIN(TestUploadDialog)

#include "tst_upload_dialog.moc"
